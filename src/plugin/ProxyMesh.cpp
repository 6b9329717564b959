/*
 * Builds a proxy mesh from a bound rest mesh and finds its shape in the scene. buildProxyMesh
 * creates the transform and a full copy of the scaled rest points, and stops there if the copy is
 * within budget. Otherwise the island ids travel through the reduction as UVs: encodeIslands
 * writes them, reduce runs the host command, readIslands recovers them and snapToIslands moves the
 * vertices back. The steps share one ProxyMesh, and snapping needs the islands that the readback
 * stored in it.
 */
#include "plugin/ProxyMesh.h"

#include <maya/MFloatArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include "plugin/CommandText.h"
#include "plugin/HostConvert.h"
#include "plugin/StatusCheck.h"

namespace vorlan {

namespace {

MStatus fail(const char* message) {
    MGlobal::displayError(message);
    return MStatus::kFailure;
}

// Read from its plug; a plug that cannot be read counts as off.
bool isIntermediate(const MObject& node) {
    MStatus status;
    const MFnDependencyNode fn(node, &status);
    if (!status) return false;
    const MPlug plug = fn.findPlug("intermediateObject", true, &status);
    if (!status) return false;
    const bool on = plug.asBool(&status);
    return status && on;
}

// Visible means only "not an intermediate object" here; the node's own visibility setting is not
// consulted.
bool isVisibleMesh(const MObject& node) {
    return node.hasFn(MFn::kMesh) && !isIntermediate(node);
}

// A proxy is a stand-in for animating: it must never show in a render.
void turnOffRenderFlags(const MObject& shape) {
    const MFnDependencyNode fn(shape);
    for (const char* name : {"castsShadows", "receiveShadows", "primaryVisibility", "visibleInReflections",
                             "visibleInRefractions"}) {
        MStatus status;
        MPlug plug = fn.findPlug(name, true, &status);
        // A flag the shape does not have is skipped, and a failed write does not stop the build.
        if (status) plug.setBool(false);
    }
}

// The island of every vertex written into the default UV set, one UV per island.
MStatus encodeIslands(MFnMesh& mesh, const BindData& bind, const MeshSnapshot& rest) {
    const IslandUVEncoding encoded =
        encodeIslandUVs(bind.scaleIds, bind.islands.size(), rest.polygonVertexIds);
    if (!encoded.ok) {
        if (!encoded.error.empty()) MGlobal::displayError(toMString(encoded.error));
        return MStatus::kFailure;
    }
    // The UV values go in before the assignment, whose ids index into them.
    VORLAN_CHECK(mesh.setUVs(toMFloatArray(encoded.u), toMFloatArray(encoded.v)));
    VORLAN_CHECK(mesh.assignUVs(toMIntArray(rest.polygonVertexCounts), toMIntArray(encoded.uvIds)));
    return MStatus::kSuccess;
}

// The host's reduction of the whole mesh in place, keeping every kind of border so that island
// outlines and the one-point UV shells survive it.
MStatus reduce(const MString& path, std::int64_t target) {
    // The path is quoted as a command argument, since it becomes part of the script text.
    const MString command =
        MString("polyReduce -constructionHistory false -replaceOriginal true -version 1") +
        " -termination 1 -vertexCount " + toMString(std::to_string(target)) +
        " -keepQuadsWeight 1.0 -keepBorder true -keepMapBorder true -keepHardEdge true" +
        " -keepCreaseEdge true -keepFaceGroupBorder true -preserveTopology true " +
        quoteCommandArgument(path);
    // Run without echoing the command and without an undo entry of its own.
    return MGlobal::executeCommand(command, false, false);
}

// The islands read back from the reduced mesh's UVs, which are cleared afterwards.
MStatus readIslands(MFnMesh& mesh, std::size_t islandCount, std::vector<std::int32_t>& vertexIslands) {
    MFloatArray u, v;
    MIntArray uvCounts, uvIds, counts, ids;
    VORLAN_CHECK(mesh.getUVs(u, v));
    VORLAN_CHECK(mesh.getAssignedUVs(uvCounts, uvIds));
    VORLAN_CHECK(mesh.getVertices(counts, ids));
    MStatus status;
    const int vertexCount = mesh.numVertices(&status);
    VORLAN_CHECK(status);
    // Copied element by element because the core's reader takes standard vectors, not host arrays.
    std::vector<float> uValues(u.length());
    for (unsigned int i = 0; i < u.length(); ++i) uValues[i] = u[i];
    if (!readIslandUVs(uValues, toInt32Vector(uvCounts), toInt32Vector(uvIds), toInt32Vector(counts),
                       toInt32Vector(ids), vertexCount, islandCount, vertexIslands))
        return fail(kIslandIdentityMessage);
    // Cleared last, as the UVs are what carries the islands. If the ids cannot be recovered, the
    // function has already returned and the UVs stay on the mesh.
    return mesh.clearUVs();
}

MStatus snapToIslands(MFnMesh& mesh, const BindData& bind, const std::vector<Point>& scaledPoints,
                      const MeshSnapshot& rest, ProxyMesh& out) {
    MPointArray reduced;
    // World space, to match the scaled rest points the vertices are snapped to; the write below
    // uses the same space.
    VORLAN_CHECK(mesh.getPoints(reduced, MSpace::kWorld));
    ProxySnap snap = snapToSourceIslands(toPoints(reduced), out.vertexIslands, bind.scaleIds,
                                         bind.islands.size(), scaledPoints, rest.triangleVertexIds);
    if (!snap.ok) {
        if (!snap.error.empty()) MGlobal::displayError(toMString(snap.error));
        return MStatus::kFailure;
    }
    MPointArray snapped = toMPointArray(snap.points);
    VORLAN_CHECK(mesh.setPoints(snapped, MSpace::kWorld));
    VORLAN_CHECK(mesh.updateSurface());
    // Handed over only once the mesh has accepted the snapped points, so a failure above leaves
    // the source map empty.
    out.sourceMap = std::move(snap.sourceMap);
    return MStatus::kSuccess;
}

}  // namespace

MStatus buildProxyMesh(const BindData& bind, const MeshSnapshot& rest, const MString& name, double scale,
                       std::int32_t maxVertices, ProxyMesh& out) {
    out = ProxyMesh{};
    MStatus status;
    MFnDagNode dag;
    // A null parent puts the transform directly under the world.
    MObject noParent;
    const MObject transform = dag.create("transform", name, noParent, &status);
    VORLAN_CHECK(status);
    // Recorded before any later step can fail, since the caller needs it to remove a partly built
    // proxy.
    out.transform = MObjectHandle(transform);

    // Scaled once and used twice: as the points of the new mesh and, after a reduction, as the
    // surface to snap onto.
    const std::vector<Point> points = scaleIslandPoints(rest.points, bind.scaleIds, bind.islands, scale);
    const MIntArray counts = toMIntArray(rest.polygonVertexCounts);
    const MIntArray ids = toMIntArray(rest.polygonVertexIds);
    MFnMesh mesh;
    // Doubles, as the source's rest points came: the proxy sits exactly where the scales do.
    const MObject shape = mesh.create(static_cast<int>(points.size()), static_cast<int>(counts.length()),
                                      toMPointArray(points), counts, ids, true, transform, &status);
    VORLAN_CHECK(status);
    MFnDependencyNode shapeNode(shape, &status);
    VORLAN_CHECK(status);
    shapeNode.setName(name + "Shape", false, &status);
    VORLAN_CHECK(status);
    turnOffRenderFlags(shape);
    const MFnDagNode transformNode(transform, &status);
    VORLAN_CHECK(status);
    // Asked from the node instead of built from `name`, because the host may change a name that is
    // already taken. The reduction and the shape lookup both use this path.
    out.path = transformNode.fullPathName(&status);
    VORLAN_CHECK(status);

    const std::int64_t target = proxyVertexTarget(points.size(), bind.islands.size(), maxVertices);
    // No reduction is needed, so the vertices keep the source's order and count. The bind's island
    // ids then fit unchanged, and vertex i maps to source vertex i.
    if (target >= static_cast<std::int64_t>(points.size())) {
        out.vertexIslands = bind.scaleIds;
        out.sourceMap = identitySourceMap(points.size());
        return MStatus::kSuccess;
    }
    // Must come before the reduction: it renumbers the vertices, after which scaleIds no longer
    // says which island a vertex belongs to.
    status = encodeIslands(mesh, bind, rest);
    if (!status) return status;
    // A target of zero or less skips the command, but the readback and the snapping still run.
    if (target > 0) VORLAN_CHECK(reduce(out.path, target));
    MDagPath reducedPath;
    // The shape is looked up again after the command and gets a fresh function set, so nothing
    // below relies on `mesh` still describing the edited shape.
    status = findProxyShape(out.path, reducedPath);
    if (!status) return status;
    MFnMesh reduced(reducedPath, &status);
    VORLAN_CHECK(status);
    status = readIslands(reduced, bind.islands.size(), out.vertexIslands);
    if (!status) return status;
    // Comes after readIslands because it reads out.vertexIslands, and takes the unreduced `points`
    // as the surface to return to.
    return snapToIslands(reduced, bind, points, rest, out);
}

MStatus findProxyShape(const MString& name, MDagPath& shape) {
    MSelectionList list;
    VORLAN_CHECK(list.add(name));
    MDagPath path;
    VORLAN_CHECK(list.getDagPath(0, path));
    MStatus status;
    const MObject node = path.node(&status);
    VORLAN_CHECK(status);
    if (isVisibleMesh(node)) {
        shape = path;
        return MStatus::kSuccess;
    }
    // The name led to an intermediate mesh, so step up to its transform and search the shapes
    // beside it.
    if (node.hasFn(MFn::kMesh)) VORLAN_CHECK(path.pop());
    if (path.hasFn(MFn::kTransform)) {
        const unsigned int children = path.childCount(&status);
        VORLAN_CHECK(status);
        for (unsigned int i = 0; i < children; ++i) {
            const MObject child = path.child(i, &status);
            VORLAN_CHECK(status);
            if (!isVisibleMesh(child)) continue;
            // Extends the transform's path down to the child, so the caller gets the path of the
            // shape itself. `shape` is written only on success.
            VORLAN_CHECK(path.push(child));
            shape = path;
            return MStatus::kSuccess;
        }
    }
    return fail("vorlanCreateProxy: could not find the created proxy mesh shape.");
}

}  // namespace vorlan
