// The host's own node types, written against the same API as plug-in nodes:
//   node          (abstract) message, caching, frozen, isHistoricallyInteresting, nodeState
//   dagNode       (abstract) visibility, intermediateObject, worldMatrix[instance], instObjGroups[instance]
//   transform     translate, rotate (radians, XYZ order), scale, matrix = S * R * T (row vectors)
//   shape         (abstract)
//   mesh          inMesh, outMesh, worldMesh[instance], render flags
//   objectSet, shadingEngine   dagSetMembers[]
// What is not modelled: pivots, shear, rotate orders other than XYZ, joint orients, tweaks.
#pragma once

#include <vector>

#include <maya/MMatrix.h>
#include <maya/MPxNode.h>

#include "scene/Node.h"

namespace vorlanhost {

// A DAG node's own matrix (identity for shapes).
MMatrix localMatrix(Node& node);
// The product of local matrices from the last node of the path up to the first.
MMatrix pathMatrix(const std::vector<Node*>& path, bool includeLast = true);

// Attribute handles of the built-in types that the host's own code uses.
struct BuiltinAttrs {
    static MObject visibility, intermediateObject, worldMatrix, instObjGroups, objectGroups;
    static MObject translate, rotate, scale, matrix;
    static MObject inMesh, outMesh, worldMesh;
    static MObject castsShadows, receiveShadows, primaryVisibility, visibleInReflections,
        visibleInRefractions;
    static MObject dagSetMembers;
};

}  // namespace vorlanhost
