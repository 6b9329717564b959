// A plug: one attribute (or array element, or compound child) of one node. Reading a plug
// evaluates it in the current context (pulling from its source connection or running its node's
// compute when dirty); writing it stores the value and dirties everything it affects.
#pragma once

#include <vector>

#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <vorlanhost/PlugStep.h>

class MPlug {
public:
    MPlug() = default;
    // A plug of a node attribute. For a child of an array compound the ancestor index is left
    // unset; such a plug must get its index before it is read (the host's
    // selectAncestorLogicalIndex; a plug-in goes through elementByLogicalIndex and child).
    MPlug(const MObject& node, const MObject& attribute);
    MPlug(const MPlug&) = default;
    MPlug& operator=(const MPlug&) = default;

    double asDouble(MStatus* ReturnStatus = nullptr) const;
    float asFloat(MStatus* ReturnStatus = nullptr) const;
    int asInt(MStatus* ReturnStatus = nullptr) const;
    short asShort(MStatus* ReturnStatus = nullptr) const;
    bool asBool(MStatus* ReturnStatus = nullptr) const;
    MString asString(MStatus* ReturnStatus = nullptr) const;
    // Typed data as a copy (a mesh, string or matrix data object).
    MObject asMObject(MStatus* ReturnStatus = nullptr) const;
    MDataHandle asMDataHandle(MStatus* ReturnStatus = nullptr) const;
    void destructHandle(MDataHandle& handle) const;

    MStatus setDouble(double);
    MStatus setFloat(float);
    MStatus setInt(int);
    MStatus setShort(short);
    MStatus setBool(bool);
    MStatus setString(const MString&);
    MStatus setMObject(const MObject&);
    MStatus setMDataHandle(const MDataHandle&);
    MStatus setValue(double v) { return setDouble(v); }
    MStatus setValue(float v) { return setFloat(v); }
    MStatus setValue(int v) { return setInt(v); }
    MStatus setValue(short v) { return setShort(v); }
    MStatus setValue(bool v) { return setBool(v); }
    MStatus setValue(const MString& v) { return setString(v); }
    MStatus setValue(const char* v) { return setString(MString(v)); }
    MStatus setValue(const MObject& v) { return setMObject(v); }

    MPlug elementByLogicalIndex(unsigned int logicalIndex, MStatus* ReturnStatus = nullptr) const;
    MPlug elementByPhysicalIndex(unsigned int physicalIndex, MStatus* ReturnStatus = nullptr) const;
    unsigned int numElements(MStatus* ReturnStatus = nullptr) const;
    unsigned int evaluateNumElements(MStatus* ReturnStatus = nullptr);
    unsigned int getExistingArrayAttributeIndices(MIntArray& indices, MStatus* ReturnStatus = nullptr);
    unsigned int numChildren(MStatus* ReturnStatus = nullptr) const;
    unsigned int numConnectedElements(MStatus* ReturnStatus = nullptr) const;

    MPlug child(MObject& attr, MStatus* ReturnStatus = nullptr) const;
    MPlug child(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    MPlug parent(MStatus* ReturnStatus = nullptr) const;
    MPlug array(MStatus* ReturnStatus = nullptr) const;

    bool connectedTo(MPlugArray& array, bool asDst, bool asSrc, MStatus* ReturnStatus = nullptr) const;
    MPlug source(MStatus* ReturnStatus = nullptr) const;
    bool destinations(MPlugArray& array, MStatus* ReturnStatus = nullptr) const;
    // No unit conversion nodes exist here: the same as source().
    MPlug sourceWithConversion(MStatus* ReturnStatus = nullptr) const;
    bool isConnected(MStatus* ReturnStatus = nullptr) const;
    bool isSource(MStatus* ReturnStatus = nullptr) const;
    bool isDestination(MStatus* ReturnStatus = nullptr) const;

    bool isNull(MStatus* ReturnStatus = nullptr) const;
    bool isArray(MStatus* ReturnStatus = nullptr) const;
    bool isElement(MStatus* ReturnStatus = nullptr) const;
    bool isCompound(MStatus* ReturnStatus = nullptr) const;
    bool isDynamic(MStatus* ReturnStatus = nullptr) const;

    // "node.longName[3].child" (long attribute names).
    MString name(MStatus* ReturnStatus = nullptr) const;
    MString partialName(bool includeNodeName = false, bool includeNonMandatoryIndices = false,
                        bool includeInstancedIndices = false, bool useAlias = false,
                        bool useFullAttributePath = false, bool useLongNames = false,
                        MStatus* ReturnStatus = nullptr) const;
    MString info(MStatus* ReturnStatus = nullptr) const;
    unsigned int logicalIndex(MStatus* ReturnStatus = nullptr) const;
    MObject node(MStatus* ReturnStatus = nullptr) const;
    MObject attribute(MStatus* ReturnStatus = nullptr) const;

#ifdef VORLAN_HOST_INTERNALS
    char asChar(MStatus* ReturnStatus = nullptr) const;
    MStatus setChar(char);
    MStatus selectAncestorLogicalIndex(unsigned int index, const MObject& attribute = MObject::kNullObj);
    unsigned int numConnectedChildren(MStatus* ReturnStatus = nullptr) const;
    // The SDK takes the attribute as MObject&; the host's own code also passes const ones.
    MPlug child(const MObject& attr, MStatus* ReturnStatus = nullptr) const;
    bool isChild(MStatus* ReturnStatus = nullptr) const;
    bool isNetworked(MStatus* ReturnStatus = nullptr) const;
    bool isKeyable(MStatus* ReturnStatus = nullptr) const;

    bool operator==(const MPlug& o) const;
    bool operator==(const MObject& attr) const;
    bool operator!=(const MPlug& o) const {
        return !(*this == o);
    }
    bool operator!=(const MObject& attr) const {
        return !(*this == attr);
    }

    MPlug(const MObject& node, std::vector<vorlanhost::PlugStep> path)
        : node_(node), path_(std::move(path)) {}
    const std::vector<vorlanhost::PlugStep>& path() const {
        return path_;
    }
    vorlanhost::Node* nodePtr() const;
#endif

private:
    MObject node_;
    std::vector<vorlanhost::PlugStep> path_;
};
