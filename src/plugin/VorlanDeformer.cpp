/*
 * Runs the node's evaluation on the CPU, from plug changes to moved points. Dirty plugs only set
 * flags; deform then re-reads the bind text or the per-island weights that those flags mark as out
 * of date. An evaluation checks envelope, output count, bind, driver and topology in turn, and
 * most unmet conditions end it successfully with the points untouched. Past those checks, the
 * driver's points and the settings become island transforms, and a vertex pass applies them to a
 * plain array that is written back to the iterator. The parsed bind, its weight caches and the
 * topology memos live on the node between evaluations.
 */
#include "plugin/VorlanDeformer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnData.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>

#include "core/deform/DeformPipeline.h"
#include "core/deform/VertexPass.h"
#include "core/record/BindText.h"
#include "plugin/DeformerAttributes.h"
#include "plugin/HostConvert.h"
#include "plugin/HostTopology.h"
#include "plugin/StatusCheck.h"

namespace vorlan {

// Scene files identify the node type by this number, so changing it would orphan the nodes in
// saved scenes.
const MTypeId VorlanDeformer::kTypeId(0x140548);

// Null handles until initialize() fills them; the dirty checks and data block reads below depend
// on that having run.
MObject VorlanDeformer::driverMesh;
MObject VorlanDeformer::bindData;
MObject VorlanDeformer::spacingWeights;
MObject VorlanDeformer::spacingWeightList;
MObject VorlanDeformer::collisionWeights;
MObject VorlanDeformer::collisionWeightList;
MObject VorlanDeformer::spacingBias;
MObject VorlanDeformer::spacingBiasList;

namespace {

constexpr const char* kSingleOutputMessage =
    "One vorlan node supports one driven mesh. Create a separate bind for each mesh; input passed through.";

// One painted per-vertex list: a float array child (one value per driven vertex) inside a
// compound array (one element per driven geometry).
MStatus createPaintedList(const char* childName, const char* childShort, const char* listName,
                          const char* listShort, double defaultValue, MObject& child, MObject& list) {
    MStatus status;
    MFnNumericAttribute numeric;
    // The child has to be finished and added to the compound before the compound goes to
    // addAttribute, which registers both. attributeAffects comes last because it needs an
    // attribute the node already has.
    child = numeric.create(childName, childShort, MFnNumericData::kFloat, defaultValue, &status);
    VORLAN_CHECK(status);
    VORLAN_CHECK(numeric.setMin(0.0));
    VORLAN_CHECK(numeric.setMax(1.0));
    VORLAN_CHECK(numeric.setArray(true));
    VORLAN_CHECK(numeric.setUsesArrayDataBuilder(true));
    VORLAN_CHECK(numeric.setStorable(true));
    VORLAN_CHECK(numeric.setKeyable(false));
    VORLAN_CHECK(numeric.setHidden(true));
    MFnCompoundAttribute compound;
    list = compound.create(listName, listShort, &status);
    VORLAN_CHECK(status);
    VORLAN_CHECK(compound.addChild(child));
    VORLAN_CHECK(compound.setArray(true));
    VORLAN_CHECK(compound.setUsesArrayDataBuilder(true));
    VORLAN_CHECK(compound.setStorable(true));
    VORLAN_CHECK(compound.setHidden(true));
    VORLAN_CHECK(MPxNode::addAttribute(list));
    VORLAN_CHECK(MPxNode::attributeAffects(list, MPxGeometryFilter::outputGeom));
    return MStatus::kSuccess;
}

// The host's point array as the vertex pass sees it: indexed in place.
struct HostPoints {
    MPointArray* array = nullptr;
    // Returns a mutable reference even from a const object, so writes land directly in the wrapped
    // array. That array must outlive this wrapper.
    MPoint& operator[](std::size_t i) const { return (*array)[static_cast<unsigned int>(i)]; }
};

// An element plug reports the attribute of its array, so this matches the array plug and its
// elements at any index.
bool isPlugOf(const MPlug& plug, const MObject& attribute) {
    return plug.attribute() == attribute;
}

}  // namespace

// The defaults 1.0, 1.0 and 0.5 repeat those given to the attributes in initialize(); change them
// together. After one refresh fails the later ones do nothing, so a caller has to check status()
// before relying on the returned lists.
const IslandWeightLists& NodeIslandWeights::islandWeights(const IslandWeightRequest& request) {
    refresh(request.spacingWeights, VorlanDeformer::spacingWeightList, VorlanDeformer::spacingWeights, 1.0,
            caches_.spacingWeights, lists_.spacingWeights);
    refresh(request.collisionWeights, VorlanDeformer::collisionWeightList, VorlanDeformer::collisionWeights,
            1.0, caches_.collisionWeights, lists_.collisionWeights);
    refresh(request.spacingBias, VorlanDeformer::spacingBiasList, VorlanDeformer::spacingBias, 0.5,
            caches_.spacingBias, lists_.spacingBias);
    return lists_;
}

void NodeIslandWeights::refresh(bool wanted, const MObject& list, const MObject& child, double defaultValue,
                                IslandWeightCache& cache, std::vector<double>& out) {
    if (!wanted || !status_) return;
    // Equal size alone does not prove a cache current: values read for multi index 0 with 12
    // islands also have 12 entries when index 1 asks, yet belong to another geometry.
    const bool stale = !cache.valid || cache.values.size() != bind_.islands.size() ||
                       cache.multiIndex != static_cast<std::int32_t>(multiIndex_);
    // Qualified with the namespace because the member function of the same name would otherwise
    // hide the free function.
    if (stale) status_ = vorlan::islandWeights(block_, multiIndex_, list, child, defaultValue, bind_, cache);
    out = cache.values;
}

VorlanDeformer::~VorlanDeformer() = default;

void* VorlanDeformer::creator() {
    return new VorlanDeformer;
}

MStatus VorlanDeformer::initialize() {
    MStatus status;
    MFnTypedAttribute typed;
    driverMesh = typed.create("driverMesh", "drv", MFnData::kMesh, MObject::kNullObj, &status);
    VORLAN_CHECK(status);
    // The mesh arrives through a connection and is not saved with the node, whereas bindData below
    // is storable so that the bind travels with the scene.
    VORLAN_CHECK(typed.setStorable(false));
    VORLAN_CHECK(typed.setKeyable(false));
    VORLAN_CHECK(typed.setReadable(false));
    VORLAN_CHECK(addAttribute(driverMesh));
    VORLAN_CHECK(attributeAffects(driverMesh, outputGeom));

    bindData = typed.create("bindData", "bd", MFnData::kString, MObject::kNullObj, &status);
    VORLAN_CHECK(status);
    VORLAN_CHECK(typed.setStorable(true));
    VORLAN_CHECK(typed.setKeyable(false));
    VORLAN_CHECK(typed.setHidden(true));
    VORLAN_CHECK(addAttribute(bindData));
    VORLAN_CHECK(attributeAffects(bindData, outputGeom));

    // The settings up to collisionMode, then the painted lists, then the island scales: the
    // order in which users have always met them in the attribute editor.
    VORLAN_CHECK(createSettingAttributes(SettingGroup::BeforeLists));
    VORLAN_CHECK(createPaintedList("spacingWeights", "swt", "spacingWeightList", "swl", 1.0, spacingWeights,
                                   spacingWeightList));
    VORLAN_CHECK(createPaintedList("collisionWeights", "cwt", "collisionWeightList", "cwl", 1.0,
                                   collisionWeights, collisionWeightList));
    VORLAN_CHECK(
        createPaintedList("spacingBias", "sbi", "spacingBiasList", "sbl", 0.5, spacingBias, spacingBiasList));
    VORLAN_CHECK(createSettingAttributes(SettingGroup::AfterLists));
    return MStatus::kSuccess;
}

// Compares with the previous text only: A, A, B, A shows three warnings.
void VorlanDeformer::warnOnce(const std::string& text) {
    if (text != lastWarning_) MGlobal::displayWarning(toMString("vorlan: " + text));
    lastWarning_ = text;
}

MStatus VorlanDeformer::setDependentsDirty(const MPlug& plug, MPlugArray& affected) {
    // A change on the incoming geometry dirties the output array plug and each of its existing
    // elements.
    if (isPlugOf(plug, input) || isPlugOf(plug, inputGeom) || isPlugOf(plug, groupId)) {
        MPlug output(thisMObject(), outputGeom);
        affected.append(output);
        const unsigned int elements = output.numElements();
        // Physical indices run without gaps while logical ones may be sparse: outputs at logical 0
        // and 3 are visited as 0 and 1.
        for (unsigned int i = 0; i < elements; ++i) affected.append(output.elementByPhysicalIndex(i));
    }
    // A new bind can change the islands, and the cached weights are per island, so it invalidates
    // all three caches. Only flags are set here, since reading values during dirty propagation
    // could trigger evaluation.
    const bool bind = isPlugOf(plug, bindData);
    if (bind) bindDirty_ = true;
    if (bind || isPlugOf(plug, spacingWeights) || isPlugOf(plug, spacingWeightList))
        weightCaches_.spacingWeights.valid = false;
    if (bind || isPlugOf(plug, collisionWeights) || isPlugOf(plug, collisionWeightList))
        weightCaches_.collisionWeights.valid = false;
    if (bind || isPlugOf(plug, spacingBias) || isPlugOf(plug, spacingBiasList))
        weightCaches_.spacingBias.valid = false;
    return MStatus::kSuccess;
}

// Does the flagging of setDependentsDirty for evaluation-graph playback, where the host does not
// propagate dirtiness on every frame. A new painted attribute needs its check in both methods.
MStatus VorlanDeformer::preEvaluation(const MDGContext& /*context*/, const MEvaluationNode& evaluationNode) {
    if (evaluationNode.dirtyPlugExists(bindData)) {
        bindDirty_ = true;
        weightCaches_.invalidate();
        return MStatus::kSuccess;
    }
    if (evaluationNode.dirtyPlugExists(spacingWeightList) || evaluationNode.dirtyPlugExists(spacingWeights))
        weightCaches_.spacingWeights.valid = false;
    if (evaluationNode.dirtyPlugExists(collisionWeightList) ||
        evaluationNode.dirtyPlugExists(collisionWeights))
        weightCaches_.collisionWeights.valid = false;
    if (evaluationNode.dirtyPlugExists(spacingBiasList) || evaluationNode.dirtyPlugExists(spacingBias))
        weightCaches_.spacingBias.valid = false;
    return MStatus::kSuccess;
}

MStatus VorlanDeformer::readBind(MDataBlock& block) {
    MStatus status;
    MDataHandle handle = block.inputValue(bindData, &status);
    VORLAN_CHECK(status);
    const MString text = handle.asString();
    // Cleared before parsing, so a text that fails to parse is not parsed and warned about again
    // until something sets the flag.
    bindDirty_ = false;
    weightCaches_.invalidate();
    // An empty text is a node without a bind, not an error: no warning, and deform passes the
    // input through.
    if (text.length() == 0) {
        bind_.reset();
        bindValid_ = false;
        return MStatus::kSuccess;
    }
    std::string error;
    bindValid_ = parseBindText(std::string_view(text.asChar(), text.length()), bind_, error);
    if (!bindValid_) MGlobal::displayWarning(toMString("vorlan: " + error));
    return MStatus::kSuccess;
}

// Returning success before setAllPositions leaves the output equal to the input, because the host
// has already copied the geometry. Cheap exits come first, ahead of any bind parsing or mesh
// access.
MStatus VorlanDeformer::deform(MDataBlock& block, MItGeometry& iter, const MMatrix& world,
                               unsigned int multiIndex) {
    MStatus status;
    const float envelopeValue = block.inputValue(envelope, &status).asFloat();
    VORLAN_CHECK(status);
    // Written as a negated comparison so that a NaN envelope also leaves the points alone.
    if (!(envelopeValue > 0.0f)) return MStatus::kSuccess;

    if (!hasSingleOutput(thisMObject())) {
        warnOnce(kSingleOutputMessage);
        return MStatus::kSuccess;
    }

    // Evaluations in another context (another time, a background evaluation) may see another
    // bind text, so they and the first normal evaluation after them always re-read it.
    const bool normalContext = block.context().isNormal();
    // For the contexts normal, other, normal, normal, the second and third evaluations enter this
    // block and the fourth keeps its caches. When the block is skipped both flags are already
    // true, so the assignment inside is enough.
    if (!(normalContext && lastContextNormal_)) {
        bindDirty_ = true;
        weightCaches_.invalidate();
        lastContextNormal_ = normalContext;
    }
    if (bindDirty_) VORLAN_CHECK(readBind(block));
    if (!bindValid_ || bind_.islands.empty()) return MStatus::kSuccess;

    MDataHandle driverHandle = block.inputValue(driverMesh, &status);
    VORLAN_CHECK(status);
    const MObject driver = driverHandle.asMeshTransformed();
    if (driver.isNull()) return MStatus::kSuccess;
    MObject driven;
    VORLAN_CHECK(inputMesh(block, multiIndex, driven));

    std::string mismatch;
    if (!checkBindTopology(bind_, driven, driver, mismatch, &targetTopology_, &driverTopology_)) {
        warnOnce(mismatch);
        return MStatus::kSuccess;
    }
    // Forgetting the text here lets the same mismatch be announced again if it returns after a
    // good evaluation.
    lastWarning_.clear();

    // The world-transformed driver's object space is world space.
    MFnMesh driverFn(driver, &status);
    VORLAN_CHECK(status);
    MPointArray driverPoints;
    VORLAN_CHECK(driverFn.getPoints(driverPoints, MSpace::kObject));

    DeformSettings settings;
    VORLAN_CHECK(readDeformSettings(block, bind_, settings));
    const DeformFlags flags = deformFlags(settings, bind_);

    // The source is local, so its failure status starts fresh each time, while the caches it fills
    // stay on the node.
    NodeIslandWeights weightSource(block, multiIndex, bind_, weightCaches_);
    const IslandTransforms transforms =
        prepareIslandTransforms(bind_, toPoints(driverPoints), settings, flags, &weightSource);
    // Checked only now because the weights are requested through the pointer passed to
    // prepareIslandTransforms.
    VORLAN_CHECK(weightSource.status());
    const VertexPassContext context =
        makeVertexPassContext(bind_, transforms, settings, flags, toMatrix4(world));

    // Positions, indices and the deformer's painted weights in bulk, then the core's vertex pass
    // over plain arrays: per-point host calls would cost more than the pass itself.
    MPointArray positions;
    VORLAN_CHECK(iter.allPositions(positions, MSpace::kObject));
    const std::size_t count = positions.length();
    MFnMesh drivenFn(driven, &status);
    VORLAN_CHECK(status);
    const int drivenVertices = drivenFn.numVertices(&status);
    VORLAN_CHECK(status);
    // Every vertex a member: the iterator walks them in vertex order, so the element index is
    // the vertex index. Only a partial membership needs the iterator's own indices.
    std::vector<std::int32_t> indices;
    // With vertices 2, 3 and 5 of 8 as members, count is 3 and indices becomes {2, 3, 5}, so slot
    // 1 of positions is vertex 3. With full membership the list stays empty, which vertexOf and
    // the vertex pass arguments take as slot equals vertex.
    if (count != static_cast<std::size_t>(drivenVertices)) {
        indices.reserve(count);
        VORLAN_CHECK(iter.reset());
        for (; !iter.isDone() && indices.size() < count; iter.next()) indices.push_back(iter.index());
        // A shorter list would be read past its end by vertexOf, which trusts it to have count
        // entries.
        if (indices.size() != count) return MStatus::kFailure;
    }
    auto vertexOf = [&](std::size_t i) {
        return indices.empty() ? static_cast<std::int32_t>(i) : indices[i];
    };
    const std::vector<double> painted =
        readPerVertexValues(block, multiIndex, weightList, weights, 1.0, context.vertexCount);
    const double env = static_cast<double>(envelopeValue);
    std::vector<double> vertexWeights(count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t index = vertexOf(i);
        // Vertices outside the bind's range keep weight 0 and never index the painted list.
        // Otherwise a painted 0.5 under an envelope of 0.8 gives 0.4.
        if (index >= 0 && index < context.vertexCount)
            vertexWeights[i] = painted[static_cast<std::size_t>(index)] * env;
    }
    BasicVertexArrays<HostPoints> arrays;
    arrays.indices = indices.empty() ? nullptr : indices.data();
    // The pass works on positions through this pointer, and setAllPositions then stores the result
    // in the same iterator order in which allPositions delivered it.
    arrays.points = HostPoints{&positions};
    arrays.weights = vertexWeights.data();
    arrays.count = count;
    runVertexPass(context, arrays);
    VORLAN_CHECK(iter.setAllPositions(positions, MSpace::kObject));
    return MStatus::kSuccess;
}

bool hasSingleOutput(const MObject& node) {
    MStatus status;
    MFnGeometryFilter filter(node, &status);
    if (!status) return false;
    // No connection at all is refused just like two or more.
    const unsigned int outputs = filter.numOutputConnections(&status);
    return status && outputs == 1;
}

MStatus inputMesh(MDataBlock& block, unsigned int multiIndex, MObject& mesh) {
    MStatus status;
    MArrayDataHandle inputs = block.inputArrayValue(MPxGeometryFilter::input, &status);
    VORLAN_CHECK(status);
    // Jumps by logical index, the numbering multiIndex uses, so gaps between inputs do not matter.
    VORLAN_CHECK(inputs.jumpToElement(multiIndex));
    MDataHandle element = inputs.inputValue(&status);
    VORLAN_CHECK(status);
    mesh = element.child(MPxGeometryFilter::inputGeom).asMesh();
    if (mesh.isNull()) {
        // No host call failed here, so a failure status is built by hand to have something to
        // report and return.
        const MStatus failed(MStatus::kFailure);
        failed.pAPIerror(__FILE__, __LINE__);
        return failed;
    }
    return MStatus::kSuccess;
}

}  // namespace vorlan
