// Registration of a plug-in's node types and commands, and the plug-in entry point convention.
//
// A plug-in is a shared library exporting initializePlugin and uninitializePlugin (C linkage,
// default visibility: PLUGIN_EXPORT) and the text MApiVersion, defined here: include this header
// in exactly one source file of a plug-in (define MNoVersionString elsewhere if needed). The
// host refuses a library whose MApiVersion is from another major release.
#pragma once

#include <maya/MFnBase.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>
#include <maya/MTypeId.h>

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef MNoVersionString
extern "C" __attribute__((visibility("default"))) const char MApiVersion[] = "20240200";
#endif

class MFnPlugin : public MFnBase {
public:
    MFnPlugin() = default;
    MFnPlugin(MObject& object, const char* vendor = "Unknown", const char* version = "Unknown",
              const char* requiredApiVersion = "Any", MStatus* ReturnStatus = 0L);

    // A type name or id already registered (by anyone) fails with kFailure and registers
    // nothing; an initialize function's failure is returned and the type is dropped.
    MStatus registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                         MInitializeFunction initFunction, MPxNode::Type type = MPxNode::kDependNode,
                         const MString* classification = nullptr);
    MStatus deregisterNode(const MTypeId& typeId);
    // A command name already registered fails with kFailure.
    MStatus registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                            MCreateSyntaxFunction createSyntaxFunction = nullptr);
    MStatus deregisterCommand(const MString& commandName);

    // The MEL procedures that build and take down the plug-in's interface (its menu): an
    // interactive session calls creationProc once initializePlugin has succeeded and
    // deletionProc before uninitializePlugin; a batch session calls the batch procedures, when
    // given, instead. Not in our signature list: written from the API reference as we know it.
    MStatus registerUI(const MString& creationProc, const MString& deletionProc,
                       const MString& creationBatchProc = "", const MString& deletionBatchProc = "");

    MString loadPath(MStatus* ReturnStatus = nullptr) const;
    MString name(MStatus* ReturnStatus = nullptr) const;
    MString vendor(MStatus* ReturnStatus = nullptr) const;
    MString version(MStatus* ReturnStatus = nullptr) const;
    MString apiVersion(MStatus* ReturnStatus = nullptr) const;

protected:
    bool compatible(const MObject& o) const override;
};
