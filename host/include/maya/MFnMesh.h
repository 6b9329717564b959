// Polygon meshes: a mesh shape node (optionally through a DAG path, which world-space calls
// need) or a mesh data object.
//
// Triangulation is the host's own: every polygon is split by ear clipping in its best-fit plane,
// so concave polygons triangulate correctly, and a convex one becomes the fan from its first
// vertex. getClosestPoint uses a bounding volume hierarchy
// over those triangles, cached with the mesh until its points or faces change.
#pragma once

#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#define kMFnMeshInstanceUnspecified -1

// Acceleration parameters for closest-point and intersection queries. The host always builds
// its hierarchy (kept with the mesh); queries made with one parameters value also remember the
// mesh and world matrix they found, and reuse them while the scene has not changed since.
class MMeshIsectAccelParams {
public:
    MMeshIsectAccelParams() = default;

private:
    friend class MFnMesh;
    MObject object_;
    MDagPath path_;
    int space_ = 0;
    const void* hierarchy_ = nullptr;  // the hierarchy the last query searched
    const void* owners_ = nullptr;     // its triangles' polygons
    unsigned long long generation_ = 0;
};

class MFnMesh : public MFnDagNode {
public:
    MFnMesh() = default;
    MFnMesh(MObject& object, MStatus* ReturnStatus = NULL);
    MFnMesh(const MObject& object, MStatus* ReturnStatus = NULL);
    MFnMesh(const MDagPath& object, MStatus* ReturnStatus = NULL);

    // parentOrOwner: null makes a transform and a mesh shape under it and returns the transform;
    // a DAG node becomes the new shape's parent (the shape is returned); mesh data is filled and
    // its geometry returned. Bad counts or ids fail with kInvalidParameter and create nothing.
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects, bool storeDoubles,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   const MFloatArray& uArray, const MFloatArray& vArray,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   const MFloatArray& uArray, const MFloatArray& vArray,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* ReturnStatus = NULL);

    int numVertices(MStatus* ReturnStatus = NULL) const;
    int numPolygons(MStatus* ReturnStatus = NULL) const;
    int polygonVertexCount(int polygonId, MStatus* ReturnStatus = NULL) const;

    MStatus getPoints(MPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
    MStatus getPoints(MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
    MStatus setPoints(MPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
    MStatus setPoints(MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
    MStatus getPoint(int vertexId, MPoint& pos, MSpace::Space space = MSpace::kObject) const;
    MStatus setPoint(int vertexId, const MPoint& pos, MSpace::Space space = MSpace::kObject);

    MStatus getVertices(MIntArray& vertexCount, MIntArray& vertexList) const;
    MStatus getPolygonVertices(int polygonId, MIntArray& vertexList) const;
    MStatus getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const;

    // kWorld needs the function set to hold a DAG path (else kInvalidParameter).
    MStatus getClosestPoint(const MPoint& toThisPoint, MPoint& theClosestPoint,
                            MSpace::Space space = MSpace::kObject, int* closestPolygon = NULL,
                            MMeshIsectAccelParams* accelParams = NULL) const;
    MStatus getClosestPointAndNormal(const MPoint& toThisPoint, MPoint& theClosestPoint, MVector& theNormal,
                                     MSpace::Space space = MSpace::kObject, int* closestPolygon = NULL,
                                     MMeshIsectAccelParams* accelParams = NULL) const;
    static MMeshIsectAccelParams autoUniformGridParams();

    MStatus setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet = NULL);
    MStatus assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet = NULL);
    MStatus getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet = NULL) const;
    MStatus getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet = NULL) const;
    MStatus clearUVs(const MString* uvSet = NULL);
    int numUVs(MStatus* ReturnStatus = NULL) const;
    int numUVs(const MString& uvSet, MStatus* ReturnStatus = NULL) const;
    MString currentUVSetName(MStatus* ReturnStatus = NULL, int instance = kMFnMeshInstanceUnspecified) const;

    // Tells the host the mesh changed (dirties what depends on the shape's output).
    MStatus updateSurface();

#ifdef VORLAN_HOST_INTERNALS
    int numFaceVertices(MStatus* ReturnStatus = NULL) const;
    static MMeshIsectAccelParams uniformGridParams(int xDiv, int yDiv, int zDiv);
    MStatus getUVSetNames(MStringArray& setNames) const;
    MString createUVSetWithName(const MString& name, MStatus* ReturnStatus = NULL);
    MStatus setCurrentUVSetName(const MString& name);
    MStatus deleteUVSet(const MString& name);
#endif

protected:
    bool compatible(const MObject& o) const override;
};
