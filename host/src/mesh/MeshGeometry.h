// The host's polygon mesh: points, faces as vertex lists, UV sets, and caches derived from them
// (the triangulation and the closest-point hierarchies), dropped whenever points or faces change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <maya/MMatrix.h>
#include <maya/MPoint.h>

#include "mesh/TriangleBvh.h"

namespace vorlanhost {

struct UVSet {
    std::string name;
    std::vector<float> u, v;
    // Per polygon: 0 (unmapped) or its vertex count; then one uv id per face vertex of the mapped polygons.
    std::vector<int> uvCounts, uvIds;
};

struct MeshGeometry {
    std::vector<MPoint> points;
    std::vector<int> counts;    // vertices per polygon
    std::vector<int> connects;  // vertex ids, polygon after polygon
    std::vector<int> offsets;   // first face vertex of each polygon (size = polygons + 1)
    std::vector<UVSet> uvSets{UVSet{"map1", {}, {}, {}, {}}};
    int currentUVSet = 0;

    // Checks counts (>= 3) and ids (in range) and fills the mesh; on failure nothing changes.
    bool setTopology(const std::vector<MPoint>& pts, const std::vector<int>& polygonCounts,
                     const std::vector<int>& polygonConnects, std::string* error);
    int numPolygons() const { return static_cast<int>(counts.size()); }
    int numVertices() const { return static_cast<int>(points.size()); }

    // Triangulation: per polygon its triangle count, and 3 vertex ids per triangle.
    const std::vector<int>& triangleCounts() const;
    const std::vector<int>& triangleVertices() const;
    // The polygon of each triangle.
    const std::vector<int>& triangleOwners() const;
    // The hierarchy over the triangles with points transformed by m (identity: object space).
    const TriangleBvh& bvh(const MMatrix& m) const;

    UVSet* findUVSet(const std::string& name);
    const UVSet* findUVSet(const std::string& name) const;

    // Drop the caches after an edit of points (and of faces).
    void pointsChanged() const;
    void topologyChanged() const;

private:
    void triangulate() const;
    mutable bool triangulated_ = false;
    mutable std::vector<int> triCounts_, triVerts_, triOwners_;
    mutable std::unique_ptr<TriangleBvh> objectBvh_, worldBvh_;
    mutable MMatrix worldBvhMatrix_;

public:
    MeshGeometry() = default;
    MeshGeometry(const MeshGeometry& o);
    MeshGeometry& operator=(const MeshGeometry& o);
};

// Ear clipping of one polygon in the plane of its Newell normal. Writes 3 * (n - 2) vertex ids
// (ids taken from `ids`) and returns the triangle count. Ears are looked for from the second
// corner on, so a strictly convex polygon becomes the fan (0, 1, 2), (0, 2, 3), ... from its
// first vertex; flat corners are never ears. Degenerate polygons fall back to a fan.
int triangulatePolygon(const std::vector<MPoint>& points, const int* ids, int n, std::vector<int>& out);

}  // namespace vorlanhost
