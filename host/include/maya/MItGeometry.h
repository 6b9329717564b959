// Iterates over the points of one geometry: all of them, a component's, or, for a deformer's
// data handle, the members of a group id. Positions are object space unless kWorld is asked:
// then the data's geometry transform matrix (data handle forms) or the path's matrix applies.
// Writes through a data handle edit that data; writes through a path edit the shape's mesh.
#pragma once

#include <memory>
#include <vector>

#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

namespace vorlanhost {
struct MeshData;
struct Node;
}  // namespace vorlanhost

class MItGeometry {
public:
    MItGeometry(const MDagPath& dagPath, MStatus* ReturnStatus = NULL);
    MItGeometry(const MDagPath& dagPath, MObject& component, MStatus* ReturnStatus = NULL);
    MItGeometry(MObject& dagObject, MStatus* ReturnStatus = NULL);
    MItGeometry(MDataHandle& dataHandle, unsigned int groupId, bool readOnly = true,
                MStatus* ReturnStatus = NULL);
    MItGeometry(MDataHandle& dataHandle, bool readOnly = true, MStatus* ReturnStatus = NULL);
    MItGeometry(MDataHandle& dataHandle, MObject& component, bool readOnly = true,
                MStatus* ReturnStatus = NULL);
    ~MItGeometry();
    MItGeometry(const MItGeometry&) = delete;
    MItGeometry& operator=(const MItGeometry&) = delete;

    bool isDone(MStatus* ReturnStatus = NULL) const;
    MStatus next();
    MStatus reset();
    // The vertex index of the current point.
    int index(MStatus* ReturnStatus = NULL) const;
    // The position of the current point within the iteration.
    int positionIndex(MStatus* ReturnStatus = NULL) const;
    int count(MStatus* ReturnStatus = NULL) const;
    int exactCount(MStatus* ReturnStatus = NULL);
    MPoint position(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = NULL) const;
    MStatus setPosition(const MPoint& point, MSpace::Space space = MSpace::kObject);
    // Not modelled (points carry no normals here): the zero vector and kNotImplemented.
    MVector normal(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = NULL) const;
    // Every member's position in iteration order; setAllPositions needs exactly count() points.
    MStatus allPositions(MPointArray& points, MSpace::Space space = MSpace::kObject) const;
    MStatus setAllPositions(const MPointArray& points, MSpace::Space space = MSpace::kObject);

#ifdef VORLAN_HOST_INTERNALS
    // Whether a point was written.
    bool written() const {
        return written_;
    }
#endif

private:
    void init(const std::shared_ptr<vorlanhost::MeshData>& data, const std::vector<int>* members,
              bool readOnly, MStatus* st);
    void initFromShape(const MDagPath& path, const MObject* component, MStatus* st);
    MMatrix spaceMatrix(MSpace::Space space) const;
    MPoint* writable(int vertex);
    void afterWrite();

    std::shared_ptr<vorlanhost::MeshData> data_;
    vorlanhost::Node* shape_ = nullptr;  // set when iterating a shape through a path
    MDagPath path_;
    std::vector<int> members_;
    bool all_ = true;
    bool readOnly_ = true;
    bool written_ = false;
    int position_ = 0;
};
