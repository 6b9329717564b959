// A path from the world down to one DAG node. A node under several parents (an instance) has
// several paths; instanceNumber is this path's position among them.
#pragma once

#include <vector>

#include <maya/MFn.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MString.h>

class MDagPath {
public:
    MDagPath() = default;
    MDagPath(const MDagPath&) = default;
    MDagPath& operator=(const MDagPath&) = default;
    MStatus set(const MDagPath& o) {
        *this = o;
        return MStatus::kSuccess;
    }

    MObject node(MStatus* ReturnStatus = nullptr) const;
    // The lowest transform on the path (the node itself when it is a transform).
    MObject transform(MStatus* ReturnStatus = nullptr) const;
    MStatus push(const MObject& child);
    MStatus pop(unsigned int num = 1);
    // Extends a transform's path to its only non-intermediate shape (or its only shape).
    MStatus extendToShape();
    MStatus extendToShapeDirectlyBelow(unsigned int index);
    MStatus numberOfShapesDirectlyBelow(unsigned int& count) const;

    MString fullPathName(MStatus* ReturnStatus = nullptr) const;
    // Names are unique in this host's scenes, so the partial name is the node name.
    MString partialPathName(MStatus* ReturnStatus = nullptr) const;

    MMatrix inclusiveMatrix(MStatus* ReturnStatus = nullptr) const;
    MMatrix inclusiveMatrixInverse(MStatus* ReturnStatus = nullptr) const;
    MMatrix exclusiveMatrix(MStatus* ReturnStatus = nullptr) const;

    bool isInstanced(MStatus* ReturnStatus = nullptr) const;
    unsigned int instanceNumber(MStatus* ReturnStatus = nullptr) const;
    bool hasFn(MFn::Type type, MStatus* ReturnStatus = nullptr) const;
    MFn::Type apiType(MStatus* ReturnStatus = nullptr) const;
    unsigned int length(MStatus* ReturnStatus = nullptr) const;
    bool isValid(MStatus* ReturnStatus = nullptr) const;
    unsigned int childCount(MStatus* ReturnStatus = nullptr) const;
    MObject child(unsigned int i, MStatus* ReturnStatus = nullptr) const;

    static MStatus getAPathTo(const MObject& node, MDagPath& path);
    static MDagPath getAPathTo(const MObject& node, MStatus* ReturnStatus = nullptr);
    static MStatus getAllPathsTo(const MObject& node, MDagPathArray& paths);

#ifdef VORLAN_HOST_INTERNALS
    MMatrix exclusiveMatrixInverse(MStatus* ReturnStatus = nullptr) const;
    bool operator==(const MDagPath& o) const {
        return nodes_ == o.nodes_;
    }
    bool operator!=(const MDagPath& o) const {
        return !(*this == o);
    }
    // The nodes from the top-level node down to this one.
    const std::vector<MObject>& nodes() const {
        return nodes_;
    }
    explicit MDagPath(std::vector<MObject> nodes) : nodes_(std::move(nodes)) {}
#endif

private:
    std::vector<MObject> nodes_;
};
