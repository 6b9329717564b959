// Function set for any node: name, type, attributes, plugs, connections.
#pragma once

#include <maya/MFnBase.h>
#include <maya/MPlug.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MFnDependencyNode : public MFnBase {
public:
    MFnDependencyNode() = default;
    MFnDependencyNode(MObject& object, MStatus* ReturnStatus = NULL);
    MFnDependencyNode(const MObject& object, MStatus* ReturnStatus = NULL);

    // Creates a node outside any undo record (a DAG type gets a parent transform).
    MObject create(const MString& type, MStatus* ReturnStatus = NULL);
    MObject create(const MString& type, const MString& name, MStatus* ReturnStatus = NULL);
    MObject create(const MTypeId& typeId, MStatus* ReturnStatus = NULL);

    MPlug findPlug(const MObject& attr, bool wantNetworkedPlug, MStatus* ReturnStatus = NULL) const;
    MPlug findPlug(const MString& attrName, bool wantNetworkedPlug, MStatus* ReturnStatus = NULL) const;
    MPlug findPlug(const MObject& attr, MStatus* ReturnStatus = NULL) const;
    MPlug findPlug(const MString& attrName, MStatus* ReturnStatus = NULL) const;

    MString name(MStatus* ReturnStatus = NULL) const;
    // Returns the name the node got (a taken name gets a numeric suffix).
    MString setName(const MString& name, bool createNamespace = false, MStatus* ReturnStatus = NULL);
    MString absoluteName(MStatus* ReturnStatus = NULL) const;
    MString typeName(MStatus* ReturnStatus = NULL) const;
    MTypeId typeId(MStatus* ReturnStatus = NULL) const;
    MString pluginName(MStatus* ReturnStatus = NULL) const;

    bool hasAttribute(const MString& name, MStatus* ReturnStatus = NULL) const;
    MObject attribute(const MString& attrName, MStatus* ReturnStatus = NULL) const;
    MObject attribute(unsigned int index, MStatus* ReturnStatus = NULL) const;
    unsigned int attributeCount(MStatus* ReturnStatus = NULL) const;
    // Adds a dynamic attribute to this node only.
    MStatus addAttribute(const MObject& attr);
    MPxNode* userNode(MStatus* ReturnStatus = NULL) const;
    MStatus getConnections(MPlugArray& array) const;

#ifdef VORLAN_HOST_INTERNALS
    MObject create(const MTypeId& typeId, const MString& name, MStatus* ReturnStatus = NULL);
    MStatus removeAttribute(const MObject& attr);
    bool isFromReferencedFile(MStatus* ReturnStatus = NULL) const {
        return (void)ReturnStatus, false;
    }
#endif

protected:
    bool compatible(const MObject& o) const override;
#ifdef VORLAN_HOST_INTERNALS
    vorlanhost::Node* nodePtr() const;
#endif
};
