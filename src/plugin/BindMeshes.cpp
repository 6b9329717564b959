#include "plugin/BindMeshes.h"

#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>

#include "plugin/CommandTargets.h"
#include "plugin/StatusCheck.h"

namespace vorlan {

namespace {

MStatus refuse(const MString& message) {
    MGlobal::displayError(message);
    return MStatus::kFailure;
}

bool isVisibleMesh(const MObject& node) {
    if (!node.hasFn(MFn::kMesh)) return false;
    MStatus status;
    const MFnDagNode dag(node, &status);
    return status && !dag.isIntermediateObject(&status) && status;
}

// Turns `path` into a path to a visible mesh shape; false when it cannot be one.
bool toMeshShape(MDagPath& path) {
    MStatus status;
    const MObject node = path.node(&status);
    if (!status) return false;
    if (node.hasFn(MFn::kMesh)) return isVisibleMesh(node);
    if (!node.hasFn(MFn::kTransform)) return false;
    const MFnDagNode transform(node, &status);
    if (!status) return false;
    const unsigned int children = transform.childCount(&status);
    if (!status) return false;
    MObject found;
    for (unsigned int i = 0; i < children; ++i) {
        const MObject child = transform.child(i, &status);
        if (!status || !isVisibleMesh(child)) continue;
        if (!found.isNull()) {
            MGlobal::displayError("vorlanBind: transform has multiple visible meshes. Specify a mesh shape.");
            return false;
        }
        found = child;
    }
    return !found.isNull() && path.push(found);
}

// The one object `name` matches, as a DAG path when it is a DAG node (else `path` stays empty).
MStatus pathOfName(const MString& name, MDagPath& path) {
    MSelectionList list;
    const MStatus status = selectNamed("vorlanBind", name, list);
    if (!status) return status;
    // A node that is not in the DAG has no path: left empty, it is refused as not a mesh.
    list.getDagPath(0, path);
    return MStatus::kSuccess;
}

}  // namespace

MStatus resolveBindMeshes(const std::vector<MString>& names, MDagPath& scales, MDagPath& body) {
    scales = MDagPath();
    body = MDagPath();
    if (names.size() == 2) {
        MStatus status = pathOfName(names[0], scales);
        if (!status) return status;
        status = pathOfName(names[1], body);
        if (!status) return status;
    } else {
        MSelectionList selection;
        VORLAN_CHECK(MGlobal::getActiveSelectionList(selection, true));
        if (selection.length() != 2)
            return refuse("vorlanBind requires two meshes: scales first, body second.");
        selection.getDagPath(0, scales);
        selection.getDagPath(1, body);
    }
    if (!toMeshShape(scales)) return refuse("vorlanBind: first argument/selection is not a mesh.");
    if (!toMeshShape(body)) return refuse("vorlanBind: second argument/selection is not a mesh.");
    if (scales.node() == body.node())
        return refuse("vorlanBind: driven and driver meshes must be different shapes.");
    MStatus status;
    const bool instanced = scales.isInstanced(&status);
    VORLAN_CHECK(status);
    if (instanced)
        return refuse("vorlanBind: the driven mesh must not be instanced. Make it unique before binding.");
    return MStatus::kSuccess;
}

}  // namespace vorlan
