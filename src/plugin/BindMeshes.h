// Which two meshes vorlanBind binds: the scales (driven) shape and the body (driver) shape, from
// two names or from the selection.
#pragma once

#include <vector>

#include <maya/MDagPath.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vorlan {

// With two names, each must name exactly one object; with none, the active selection (in
// selection order) must hold exactly two items. The first is the scales mesh, the second the
// body mesh. Each becomes a path to a mesh shape that is not an intermediate object: a mesh
// shape as it is, or a transform with exactly one such shape among its children (with two or
// more, "transform has multiple visible meshes" is shown as well); anything else is refused with
// "first/second argument/selection is not a mesh", the scales first. The two must be different
// shapes and the scales shape must not be instanced. Every refusal is shown with the host's
// error display and fails; failed host calls are reported through the API-error report.
MStatus resolveBindMeshes(const std::vector<MString>& names, MDagPath& scales, MDagPath& body);

}  // namespace vorlan
