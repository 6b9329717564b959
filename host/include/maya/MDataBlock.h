// A node's data during compute: inputValue evaluates (pulls) the attribute in the block's
// context, outputValue gives the storage to write without evaluating.
#pragma once

#include <memory>

#include <maya/MArrayDataHandle.h>
#include <maya/MDGContext.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

// Pairs a node with an evaluation context, and that pair decides which storage is reached: the
// node's own data in the normal context, a scratch copy in a timed one. Copying a block copies the
// node pointer and shares the context's state, so both copies address the same values.
class MDataBlock {
public:
    MDataBlock(const MDataBlock&) = default;
    MDataBlock& operator=(const MDataBlock&) = default;

    MDataHandle inputValue(const MObject& attribute, MStatus* ReturnStatus = NULL);
    MDataHandle inputValue(const MPlug& plug, MStatus* ReturnStatus = NULL);
    MDataHandle outputValue(const MObject& attribute, MStatus* ReturnStatus = NULL);
    MDataHandle outputValue(const MPlug& plug, MStatus* ReturnStatus = NULL);
    MArrayDataHandle inputArrayValue(const MObject& attribute, MStatus* ReturnStatus = NULL);
    MArrayDataHandle inputArrayValue(const MPlug& plug, MStatus* ReturnStatus = NULL);
    MArrayDataHandle outputArrayValue(const MObject& attribute, MStatus* ReturnStatus = NULL);
    MArrayDataHandle outputArrayValue(const MPlug& plug, MStatus* ReturnStatus = NULL);
    MStatus setClean(const MObject& attribute);
    MStatus setClean(const MPlug& plug);
    bool isClean(const MObject& attribute, MStatus* ReturnStatus = NULL);
    MDGContext context(MStatus* ReturnStatus = NULL);
    MStatus setContext(const MDGContext& context);

#ifdef VORLAN_HOST_INTERNALS
    MDataBlock(vorlanhost::Node* node, const MDGContext& context) : node_(node), context_(context) {}
    vorlanhost::Node* node() const {
        return node_;
    }
    // Null in the normal context, so test it before use. The pointer is borrowed: it stays valid
    // only while a context or another holder shares the state.
    vorlanhost::DataBlockState* state() const {
        return context_.state().get();
    }
#endif

private:
    MDataHandle handle(const MPlug& plug, bool evaluate, MStatus* ReturnStatus);
    // Not owned: the node must outlive the block and its copies.
    vorlanhost::Node* node_ = nullptr;
    MDGContext context_;
};
