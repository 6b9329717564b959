// The host side of a proxy mesh: a copy of a scales mesh's rest shape under a new transform,
// reduced by the host's polyReduce to a vertex budget per island, with the island of every
// vertex carried through the reduction in the default UV set and every reduced vertex snapped
// back onto its own island (core/bind/ProxyIslands.h holds the method).
#pragma once

#include <cstdint>
#include <vector>

#include <maya/MDagPath.h>
#include <maya/MObjectHandle.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include "core/bind/MeshSnapshot.h"
#include "core/bind/ProxyIslands.h"
#include "core/record/BindData.h"

namespace vorlan {

struct ProxyMesh {
    MObjectHandle transform;  // set as soon as the transform exists, so a failed build can be removed
    MString path;             // full DAG path of the transform
    std::vector<std::int32_t> vertexIslands;   // one per proxy vertex: the proxy bind's scaleIds
    std::vector<ProxySourceVertex> sourceMap;  // one per proxy vertex
};

// Builds the proxy of `rest` (the source rest mesh in world space with the host's triangulation,
// bound by `bind`): a transform named `name` with no parent and a mesh shape `name`Shape holding
// the rest points, each island scaled by `scale` about its rest center, that never casts or
// receives shadows and shows in neither primary visibility, reflections nor refractions. With
// more points than the islands × `maxVertices` budget, the mesh is reduced in place to that
// budget and its vertices snapped back onto their islands; otherwise every vertex is its own
// source vertex. Failures the user must see are shown ("too many islands", the island identity
// and no-usable-surface messages); host failures are reported through the API-error report; the
// partly built transform stays in the scene with `out.transform` set for the caller to remove.
MStatus buildProxyMesh(const BindData& bind, const MeshSnapshot& rest, const MString& name, double scale,
                       std::int32_t maxVertices, ProxyMesh& out);

// The visible mesh shape of the proxy named `name`: the named node itself when it is a mesh that
// is not an intermediate object, else the first such mesh among the children of its transform.
// With none, shows "could not find the created proxy mesh shape" and fails.
MStatus findProxyShape(const MString& name, MDagPath& shape);

}  // namespace vorlan
