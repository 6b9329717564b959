/*
 * Copies a mesh's world-space points and its polygon lists into a snapshot, and answers
 * closest-polygon queries on a mesh. The two snapshot readers differ only in how points reach
 * world space, then share readTopology on the same function set, so the vertex ids index the
 * points just read.
 */
#include "plugin/HostMeshSnapshot.h"

#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>

#include "plugin/HostConvert.h"
#include "plugin/StatusCheck.h"

namespace vorlan {

namespace {

// Everything but the points.
MStatus readTopology(const MFnMesh& mesh, bool withTriangles, MeshSnapshot& snapshot) {
    // Every polygon's vertex list in one read: the lists the topology signature hashes too.
    MIntArray counts, ids;
    VORLAN_CHECK(mesh.getVertices(counts, ids));
    snapshot.polygonVertexCounts = toInt32Vector(counts);
    snapshot.polygonVertexIds = toInt32Vector(ids);
    // Cleared even when triangles are not wanted, so a reused snapshot cannot keep those of
    // another mesh.
    snapshot.triangleCounts.clear();
    snapshot.triangleVertexIds.clear();
    if (withTriangles) {
        MIntArray triangleCounts, triangleIds;
        VORLAN_CHECK(mesh.getTriangles(triangleCounts, triangleIds));
        snapshot.triangleCounts = toInt32Vector(triangleCounts);
        snapshot.triangleVertexIds = toInt32Vector(triangleIds);
    }
    return MStatus::kSuccess;
}

}  // namespace

MStatus readMeshSnapshot(const MDagPath& shape, bool withTriangles, MeshSnapshot& snapshot) {
    MStatus status;
    const MFnMesh mesh(shape, &status);
    VORLAN_CHECK(status);
    MPointArray points;
    VORLAN_CHECK(mesh.getPoints(points, MSpace::kWorld));
    snapshot.points = toPoints(points);
    return readTopology(mesh, withTriangles, snapshot);
}

MStatus readMeshSnapshot(const MObject& object, const MMatrix& toWorld, bool withTriangles,
                         MeshSnapshot& snapshot) {
    MStatus status;
    const MFnMesh mesh(object, &status);
    VORLAN_CHECK(status);
    MPointArray points;
    VORLAN_CHECK(mesh.getPoints(points, MSpace::kObject));
    // Row-vector order, point on the left: the origin under a translation of (5, 0, 0) becomes (5,
    // 0, 0).
    for (unsigned int i = 0; i < points.length(); ++i) points[i] = points[i] * toWorld;
    snapshot.points = toPoints(points);
    return readTopology(mesh, withTriangles, snapshot);
}

// The caller has to test `status` before the first query.
HostClosestPolygon::HostClosestPolygon(const MDagPath& body, MStatus& status)
    : mesh_(body, &status), accel_(MFnMesh::autoUniformGridParams()) {}

PolygonHit HostClosestPolygon::closest(const Point& p) {
    MPoint onSurface;
    // Starts at -1, so a query that sets no polygon is also reported as not found.
    int polygon = -1;
    if (!mesh_.getClosestPoint(MPoint(p.x, p.y, p.z), onSurface, MSpace::kWorld, &polygon, &accel_) ||
        polygon < 0)
        return {};
    return {true, polygon};
}

}  // namespace vorlan
