// The host's side of a bind: world-space snapshots of the two meshes for the core's builder, and
// the host's accelerated closest-point query on the body, which the builder asks for the polygon
// nearest each island center and sample.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "core/bind/DriverSampling.h"
#include "core/bind/MeshSnapshot.h"

namespace vorlan {

// Reads the mesh shape at `shape`: its points in world space and its polygons' vertex lists in
// the host's order, and, with `withTriangles`, the host's own triangulation of every polygon. A
// failed read is reported through the host's API-error report and returned; `snapshot` is then
// incomplete.
MStatus readMeshSnapshot(const MDagPath& shape, bool withTriangles, MeshSnapshot& snapshot);

// The same for a mesh without a DAG path (a mesh data object, or a shape node read in its own
// space): its object-space points are multiplied by `toWorld`.
MStatus readMeshSnapshot(const MObject& mesh, const MMatrix& toWorld, bool withTriangles,
                         MeshSnapshot& snapshot);

// The host's closest-point query on one mesh in world space, with its uniform-grid acceleration
// made once here and reused by every query. Not copyable (it holds a function set); hand the
// builder a lambda that refers to it.
class HostClosestPolygon {
public:
    // `status` reports whether a mesh function set attached to `body`.
    HostClosestPolygon(const MDagPath& body, MStatus& status);
    HostClosestPolygon(const HostClosestPolygon&) = delete;
    HostClosestPolygon& operator=(const HostClosestPolygon&) = delete;

    // The polygon holding the surface point closest to `p`; not found when the host's query
    // fails (a body without triangles) or gives no polygon.
    PolygonHit closest(const Point& p);

private:
    MFnMesh mesh_;
    MMeshIsectAccelParams accel_;
};

}  // namespace vorlan
