/*
 * Registers the base node types and supplies their attributes, compute methods and matrix
 * arithmetic. Each init function creates attributes, keeps their handles in the static members of
 * BuiltinAttrs or MPxNode, and declares which inputs dirty which outputs. The compute methods
 * compare the requested plug with those handles and pass plugs they do not know down to
 * DagNodeBase, which fills worldMatrix. A mesh carries its data from inMesh to outMesh and from
 * there to one worldMesh element per DAG path. The handles are shared by the whole process and
 * mean nothing until registerBuiltinTypes has run.
 */
#include "scene/BuiltinNodes.h"

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDataBlock.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>

#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/NodeRegistry.h"
#include "session/Host.h"

namespace vorlanhost {

MObject BuiltinAttrs::visibility, BuiltinAttrs::intermediateObject, BuiltinAttrs::worldMatrix,
    BuiltinAttrs::instObjGroups, BuiltinAttrs::objectGroups;
MObject BuiltinAttrs::translate, BuiltinAttrs::rotate, BuiltinAttrs::scale, BuiltinAttrs::matrix;
MObject BuiltinAttrs::inMesh, BuiltinAttrs::outMesh, BuiltinAttrs::worldMesh;
MObject BuiltinAttrs::castsShadows, BuiltinAttrs::receiveShadows, BuiltinAttrs::primaryVisibility,
    BuiltinAttrs::visibleInReflections, BuiltinAttrs::visibleInRefractions;
MObject BuiltinAttrs::dagSetMembers;

namespace {

using A = BuiltinAttrs;

MObject boolAttr(const char* name, const char* brief, bool def) {
    MFnNumericAttribute n;
    MObject o = n.create(name, brief, MFnNumericData::kBoolean, def ? 1.0 : 0.0);
    n.setKeyable(true);
    return o;
}

// Builds a compound of three doubles, children first because the parent is created from their
// handles. With "translate" and "t" the children become translateX/tx, translateY/ty and
// translateZ/tz.
MObject tripleAttr(const char* name, const char* brief, double def) {
    MFnNumericAttribute n;
    MObject kids[3];
    const char* axes = "XYZ";
    for (int i = 0; i < 3; ++i) {
        // Adding 32 turns an ASCII capital into its small letter: 'X' is 88 and 'x' is 120.
        kids[i] = n.create(MString(name) + std::string(1, axes[i]).c_str(),
                           MString(brief) + std::string(1, static_cast<char>(axes[i] + 32)).c_str(),
                           MFnNumericData::kDouble, def);
        n.setKeyable(true);
    }
    MObject o = n.create(name, brief, kids[0], kids[1], kids[2]);
    // The function set now refers to the compound, so this call marks the parent; the loop has
    // already marked the children.
    n.setKeyable(true);
    return o;
}

MStatus initNode() {
    MFnMessageAttribute m;
    MPxNode::message = m.create("message", "msg");
    // A setter acts on the attribute its function set created last, so each setHidden has to come
    // before the next create.
    m.setHidden(true);
    MFnNumericAttribute n;
    MPxNode::caching = n.create("caching", "cch", MFnNumericData::kBoolean, 0.0);
    n.setHidden(true);
    MPxNode::frozen = n.create("frozen", "fzn", MFnNumericData::kBoolean, 0.0);
    n.setHidden(true);
    MPxNode::isHistoricallyInteresting =
        n.create("isHistoricallyInteresting", "ihi", MFnNumericData::kChar, 2.0);
    n.setHidden(true);
    MPxNode::state = n.create("nodeState", "nds", MFnNumericData::kShort, 0.0);
    n.setHidden(true);
    for (MObject* a : {&MPxNode::message, &MPxNode::caching, &MPxNode::frozen,
                       &MPxNode::isHistoricallyInteresting, &MPxNode::state})
        MPxNode::addAttribute(*a);
    return MStatus::kSuccess;
}

// Every DAG node computes worldMatrix[i] as the matrix of its i-th path.
class DagNodeBase : public MPxNode {
public:
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug.attribute() != A::worldMatrix) return MStatus::kUnknownParameter;
        MDagPathArray paths;
        MDagPath::getAllPathsTo(thisMObject(), paths);
        MArrayDataHandle out = block.outputArrayValue(A::worldMatrix);
        MArrayDataBuilder builder = out.builder();
        // One request fills every instance's element, whichever index was asked for, which is why
        // the whole array is then marked clean.
        for (unsigned int i = 0; i < paths.length(); ++i)
            builder.addElement(i).setMMatrix(paths[i].inclusiveMatrix());
        out.setAllClean();
        return MStatus::kSuccess;
    }
};

MStatus initDagNode() {
    A::visibility = boolAttr("visibility", "v", true);
    A::intermediateObject = boolAttr("intermediateObject", "io", false);
    MFnMatrixAttribute mx;
    A::worldMatrix = mx.create("worldMatrix", "wm");
    mx.setArray(true);
    mx.setWritable(false);
    mx.setStorable(false);
    mx.setAffectsWorldSpace(true);
    MFnMessageAttribute m;
    A::objectGroups = m.create("objectGroups", "og");
    m.setArray(true);
    MFnCompoundAttribute c;
    A::instObjGroups = c.create("instObjGroups", "iog");
    // objectGroups reaches the node type as a child of instObjGroups, so only the compound is in
    // the addAttribute loop below.
    c.addChild(A::objectGroups);
    c.setArray(true);
    c.setIndexMatters(false);
    for (MObject* a : {&A::visibility, &A::intermediateObject, &A::worldMatrix, &A::instObjGroups})
        MPxNode::addAttribute(*a);
    return MStatus::kSuccess;
}

class TransformNode : public DagNodeBase {
public:
    static void* creator() { return new TransformNode; }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug.attribute() != A::matrix) return DagNodeBase::compute(plug, block);
        block.outputValue(A::matrix).setMMatrix(localMatrix(*nodeOf()));
        block.setClean(A::matrix);
        return MStatus::kSuccess;
    }
    Node* nodeOf() const { return as<Node>(thisMObject()); }
};

MStatus initTransform() {
    A::translate = tripleAttr("translate", "t", 0.0);
    A::rotate = tripleAttr("rotate", "r", 0.0);
    // The flag goes on the three axes, not on the compound, since the axes hold the numbers.
    // localMatrix reads them as radians.
    for (const auto& axis : as<AttrDef>(A::rotate)->children) axis->angle = true;
    A::scale = tripleAttr("scale", "s", 1.0);
    MFnMatrixAttribute mx;
    A::matrix = mx.create("matrix", "m");
    mx.setWritable(false);
    mx.setStorable(false);
    for (MObject* a : {&A::translate, &A::rotate, &A::scale, &A::matrix}) MPxNode::addAttribute(*a);
    // The worldMatrix relation is what carries a move down the hierarchy: propagate in the
    // evaluator passes dirt to child nodes when it reaches a plug of that name. With the matrix
    // relation alone, children would keep their old world matrices.
    for (MObject* a : {&A::translate, &A::rotate, &A::scale}) {
        MPxNode::attributeAffects(*a, A::matrix);
        MPxNode::attributeAffects(*a, A::worldMatrix);
    }
    return MStatus::kSuccess;
}

MStatus initShape() {
    return MStatus::kSuccess;
}

// Without a connection into inMesh, outMesh is itself the stored mesh and compute leaves it alone.
// worldMesh is always derived from outMesh, so both cases share the same path from there on.
class MeshShape : public DagNodeBase {
public:
    static void* creator() { return new MeshShape; }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug.attribute() == A::outMesh) {
            Node* self = as<Node>(thisMObject());
            // With history the output follows the input; without, the shape's own mesh stays.
            if (self->incoming.count(pathOf(as<AttrDef>(A::inMesh)))) {
                MDataHandle in = block.inputValue(A::inMesh);
                block.outputValue(A::outMesh).copy(in);
            }
            // Marked clean in both cases; an unconnected shape has nothing to compute, and its
            // stored mesh is the answer.
            block.setClean(A::outMesh);
            return MStatus::kSuccess;
        }
        if (plug.attribute() == A::worldMesh) {
            MDataHandle out = block.inputValue(A::outMesh);
            MDagPathArray paths;
            MDagPath::getAllPathsTo(thisMObject(), paths);
            MArrayDataHandle world = block.outputArrayValue(A::worldMesh);
            MArrayDataBuilder builder = world.builder();
            for (unsigned int i = 0; i < paths.length(); ++i) {
                MDataHandle e = builder.addElement(i);
                // An element differs from outMesh only in its matrix, as the points stay in object
                // space. A mesh under two transforms gets the same points in worldMesh[0] and
                // worldMesh[1], with two different matrices.
                e.copy(out);
                if (auto* mesh = as<MeshData>(e.asMesh())) mesh->matrix = paths[i].inclusiveMatrix();
            }
            world.setAllClean();
            return MStatus::kSuccess;
        }
        return DagNodeBase::compute(plug, block);
    }
};

MStatus initMesh() {
    MFnTypedAttribute t;
    A::inMesh = t.create("inMesh", "i", MFnData::kMesh);
    // This applies to inMesh alone; the three setters further down apply to worldMesh, and outMesh
    // keeps its defaults.
    t.setStorable(false);
    A::outMesh = t.create("outMesh", "o", MFnData::kMesh);
    A::worldMesh = t.create("worldMesh", "w", MFnData::kMesh);
    t.setArray(true);
    t.setWritable(false);
    t.setStorable(false);
    A::castsShadows = boolAttr("castsShadows", "csh", true);
    A::receiveShadows = boolAttr("receiveShadows", "rcsh", true);
    A::primaryVisibility = boolAttr("primaryVisibility", "vis", true);
    A::visibleInReflections = boolAttr("visibleInReflections", "vir", true);
    A::visibleInRefractions = boolAttr("visibleInRefractions", "vif", true);
    for (MObject* a : {&A::inMesh, &A::outMesh, &A::worldMesh, &A::castsShadows, &A::receiveShadows,
                       &A::primaryVisibility, &A::visibleInReflections, &A::visibleInRefractions})
        MPxNode::addAttribute(*a);
    MPxNode::attributeAffects(A::inMesh, A::outMesh);
    MPxNode::attributeAffects(A::inMesh, A::worldMesh);
    MPxNode::attributeAffects(A::outMesh, A::worldMesh);
    // Moving the shape or a parent changes worldMesh although the geometry is the same, so the
    // matrix needs a relation of its own.
    MPxNode::attributeAffects(A::worldMatrix, A::worldMesh);
    return MStatus::kSuccess;
}

class SetNode : public MPxNode {
public:
    static void* creator() { return new SetNode; }
};

MStatus initObjectSet() {
    MFnMessageAttribute m;
    A::dagSetMembers = m.create("dagSetMembers", "dsm");
    m.setArray(true);
    m.setIndexMatters(false);
    return MPxNode::addAttribute(A::dagSetMembers);
}

void add(Host&, TypeSpec typeSpec) {
    std::string error;
    registerNodeType(typeSpec, &error);
}

}  // namespace

// Scale goes on the diagonal and is multiplied by the rotation; the translation row is written
// last, so it is neither scaled nor rotated. With scale (2,1,1), a rotation of pi/2 about Z and
// translation (5,0,0), the point (1,0,0) goes to (2,0,0), then (0,2,0), then (5,2,0).
MMatrix localMatrix(Node& node) {
    if (!node.type->isA("transform")) return MMatrix();
    const MObject self = node.object();
    auto triple = [&](const MObject& attr) {
        const MPlug p(self, attr);
        return MVector(p.child(0u).asDouble(), p.child(1u).asDouble(), p.child(2u).asDouble());
    };
    const MVector t = triple(A::translate), r = triple(A::rotate), s = triple(A::scale);
    MMatrix m;
    m[0][0] = s.x, m[1][1] = s.y, m[2][2] = s.z;
    m = m * MEulerRotation(r.x, r.y, r.z).asMatrix();
    m[3][0] = t.x, m[3][1] = t.y, m[3][2] = t.z;
    return m;
}

// For a path {a, b, c} the result is C * B * A, or B * A without the last node. An empty path
// gives the identity; the explicit test keeps size() - 1 from wrapping round.
MMatrix pathMatrix(const std::vector<Node*>& path, bool includeLast) {
    MMatrix m;
    const size_t n = includeLast ? path.size() : (path.empty() ? 0 : path.size() - 1);
    for (size_t i = n; i-- > 0;) m = m * localMatrix(*path[i]);
    return m;
}

// Parents come before the types that name them, and the init functions rely on this order:
// initTransform and initMesh use the worldMatrix handle that initDagNode creates. The abstract
// types have no creator. shadingEngine has no init function because it adds nothing to objectSet's
// attributes.
void registerBuiltinTypes(Host& host) {
    add(host, {"node", 0, MPxNode::kDependNode, MFn::kDependencyNode, "", "", "", nullptr, initNode});
    add(host,
        {"dagNode", 0, MPxNode::kDependNode, MFn::kDagNode, "node", "", "", nullptr, initDagNode, true});
    add(host, {"transform", 0x5846524d, MPxNode::kTransformNode, MFn::kTransform, "dagNode", "", "",
               TransformNode::creator, initTransform, true});
    add(host,
        {"shape", 0, MPxNode::kSurfaceShape, MFn::kShape, "dagNode", "", "", nullptr, initShape, true, true});
    add(host, {"mesh", 0x444d5348, MPxNode::kSurfaceShape, MFn::kMesh, "shape", "", "", MeshShape::creator,
               initMesh, true, true});
    add(host, {"objectSet", 0x4f424a53, MPxNode::kObjectSet, MFn::kSet, "node", "", "", SetNode::creator,
               initObjectSet});
    add(host, {"shadingEngine", 0x53484144, MPxNode::kObjectSet, MFn::kShadingEngine, "objectSet", "", "",
               SetNode::creator, nullptr});
}

}  // namespace vorlanhost
