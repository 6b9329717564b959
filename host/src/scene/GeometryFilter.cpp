// The geometry filter and deformer base types and their evaluation, and the locator base type.
//
//   geometryFilter        (abstract) input[] {inputGeom, groupId}, outputGeom[], envelope
//   weightGeometryFilter  (abstract) weightList[] {weights[]}
//   locator               (abstract) a DAG shape without geometry
//
// Evaluating outputGeom[i] pulls only input[i] (a deformer driving two shapes does not pull the
// other shape's history). The output shares the input mesh until deform writes a point (the mesh
// data is copy on write), so a deformer that leaves the points alone costs no copy.
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MItGeometry.h>
#include <maya/MPxDeformerNode.h>
#include <maya/MPxLocatorNode.h>

#include "gpu/GpuDeformers.h"
#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/NodeRegistry.h"
#include "session/Host.h"

MObject MPxGeometryFilter::input, MPxGeometryFilter::inputGeom, MPxGeometryFilter::groupId,
    MPxGeometryFilter::outputGeom, MPxGeometryFilter::envelope;
MObject MPxDeformerNode::weightList, MPxDeformerNode::weights;

using vorlanhost::AttrDef;
using vorlanhost::Node;
using vorlanhost::PlugPath;
using vorlanhost::PlugStep;
using vorlanhost::Value;

namespace {

// nodeState value with which a node passes its input through.
constexpr short kHasNoEffect = 1;

MStatus initGeometryFilter() {
    using G = MPxGeometryFilter;
    MFnTypedAttribute t;
    G::inputGeom = t.create("inputGeometry", "ig", MFnData::kMesh);
    t.setStorable(false);
    t.setHidden(true);
    MFnNumericAttribute n;
    G::groupId = n.create("groupId", "gi", MFnNumericData::kInt, 0.0);
    n.setHidden(true);
    MFnCompoundAttribute c;
    G::input = c.create("input", "ip");
    c.addChild(G::inputGeom);
    c.addChild(G::groupId);
    c.setArray(true);
    c.setUsesArrayDataBuilder(true);
    c.setHidden(true);
    G::outputGeom = t.create("outputGeometry", "og", MFnData::kMesh);
    t.setArray(true);
    t.setUsesArrayDataBuilder(true);
    t.setWritable(false);
    t.setStorable(false);
    t.setHidden(true);
    G::envelope = n.create("envelope", "en", MFnNumericData::kFloat, 1.0);
    n.setKeyable(true);
    n.setMin(0.0);
    n.setMax(1.0);
    for (MObject* a : {&G::input, &G::outputGeom, &G::envelope}) {
        const MStatus st = MPxNode::addAttribute(*a);
        if (!st) return st;
    }
    MPxNode::attributeAffects(G::input, G::outputGeom);
    MPxNode::attributeAffects(G::envelope, G::outputGeom);
    MPxNode::attributeAffects(MPxNode::state, G::outputGeom);
    return MStatus::kSuccess;
}

MStatus initWeightGeometryFilter() {
    using D = MPxDeformerNode;
    MFnNumericAttribute n;
    D::weights = n.create("weights", "w", MFnNumericData::kFloat, 1.0);
    n.setArray(true);
    n.setUsesArrayDataBuilder(true);
    n.setHidden(true);
    MFnCompoundAttribute c;
    D::weightList = c.create("weightList", "wl");
    c.addChild(D::weights);
    c.setArray(true);
    c.setUsesArrayDataBuilder(true);
    c.setHidden(true);
    const MStatus st = MPxNode::addAttribute(D::weightList);
    if (!st) return st;
    return MPxNode::attributeAffects(D::weightList, MPxGeometryFilter::outputGeom);
}

}  // namespace

// --- geometry filter ------------------------------------------------------------------------------

MPxGeometryFilter::MPxGeometryFilter() = default;
MPxGeometryFilter::~MPxGeometryFilter() = default;

MStatus MPxGeometryFilter::compute(const MPlug& plug, MDataBlock& block) {
    if (plug.attribute() != outputGeom) return MStatus::kUnknownParameter;
    const MPlug inputs(thisMObject(), input);
    std::vector<unsigned int> indices;
    if (plug.isElement()) {
        indices.push_back(plug.logicalIndex());
    } else {
        MIntArray existing;
        MPlug(inputs).getExistingArrayAttributeIndices(existing);
        for (unsigned int k = 0; k < existing.length(); ++k)
            indices.push_back(static_cast<unsigned int>(existing[k]));
    }
    const bool passThrough = block.inputValue(state).asShort() == kHasNoEffect;
    MStatus result = MStatus::kSuccess;
    for (const unsigned int index : indices) {
        MDataHandle in = block.inputValue(inputs.elementByLogicalIndex(index));
        MDataHandle geometry = in.child(inputGeom);
        const int group = in.child(groupId).asInt();
        MArrayDataHandle outs = block.outputArrayValue(outputGeom);
        MArrayDataBuilder builder = outs.builder();
        MDataHandle out = builder.addElement(index);
        out.copy(geometry);
        if (!passThrough && !out.asMesh().isNull()) {
            // The input geometry carries its shape's local-to-world matrix (it comes from a
            // world mesh, or from an earlier deformer that passed that matrix on).
            const MMatrix world = geometry.geometryTransformMatrix();
            // With GPU evaluation on, the node's GPU override may take the place of deform.
            const vorlanhost::GpuOutcome gpu =
                vorlanhost::evaluateGeometryFilterOnGpu(*this, block, out, group, world, index);
            if (gpu != vorlanhost::GpuOutcome::Evaluated && gpu != vorlanhost::GpuOutcome::PassThrough) {
                MStatus st;
                MItGeometry iter(out, static_cast<unsigned int>(group), false, &st);
                if (st) st = deform(block, iter, world, index);
                if (!st) result = st;
            }
        }
        block.setClean(MPlug(thisMObject(), outputGeom).elementByLogicalIndex(index));
    }
    block.setClean(plug);
    return result;
}

MStatus MPxGeometryFilter::deform(MDataBlock&, MItGeometry&, const MMatrix&, unsigned int) {
    return MStatus::kSuccess;
}
MObject& MPxGeometryFilter::accessoryAttribute() const {
    static MObject none;
    return none;
}
MStatus MPxGeometryFilter::accessoryNodeSetup(MDagModifier&) {
    return MStatus::kNotImplemented;
}
void MPxGeometryFilter::setUseExistingConnectionWhenSetEditing(bool) {}
MStatus MPxGeometryFilter::setDeformationDetails(unsigned int) {
    return MStatus::kSuccess;
}

// --- deformer -------------------------------------------------------------------------------------

MPxDeformerNode::MPxDeformerNode() = default;
MPxDeformerNode::~MPxDeformerNode() = default;

float MPxDeformerNode::weightValue(MDataBlock& block, unsigned int multiIndex, unsigned int wtIndex) {
    Node* node = block.node();
    if (!node) return 1.0f;
    const AttrDef* list = vorlanhost::as<AttrDef>(weightList);
    const AttrDef* child = vorlanhost::as<AttrDef>(weights);
    // Called once per point: read the stored value directly unless a weight is driven by a
    // connection, which must be pulled.
    for (const auto& kv : node->incoming)
        if (kv.first[0].attr == list) {
            const PlugPath path{{list, static_cast<int>(multiIndex)}, {child, static_cast<int>(wtIndex)}};
            const Value* v = vorlanhost::evaluate(*node, path, block.context().state());
            return v ? v->num.f[0] : 1.0f;
        }
    const vorlanhost::Store& store = vorlanhost::storeFor(*node, block.state());
    const auto top = store.find(list);
    if (top == store.end()) return 1.0f;
    const auto element = top->second.elements.find(multiIndex);
    const int c = list->childIndex(child);
    if (element == top->second.elements.end() || c < 0 ||
        static_cast<size_t>(c) >= element->second.children.size())
        return 1.0f;
    const auto& values = element->second.children[static_cast<size_t>(c)].elements;
    const auto w = values.find(wtIndex);
    return w == values.end() ? 1.0f : w->second.num.f[0];
}

// --- locator ----------------------------------------------------------------------------------------

MPxLocatorNode::MPxLocatorNode() = default;
MPxLocatorNode::~MPxLocatorNode() = default;

namespace vorlanhost {

void registerGeometryFilterTypes(Host&) {
    std::string error;
    registerNodeType({"geometryFilter", 0, MPxNode::kGeometryFilter, MFn::kGeometryFilt, "node", "", "",
                      nullptr, initGeometryFilter},
                     &error);
    registerNodeType({"weightGeometryFilter", 0, MPxNode::kDeformerNode, MFn::kWeightGeometryFilt,
                      "geometryFilter", "", "", nullptr, initWeightGeometryFilter},
                     &error);
    registerNodeType(
        {"locator", 0, MPxNode::kLocatorNode, MFn::kLocator, "shape", "", "", nullptr, nullptr, true, true},
        &error);
}

}  // namespace vorlanhost
