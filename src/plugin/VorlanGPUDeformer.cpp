#include "plugin/VorlanGPUDeformer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryData.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MOpenCLInfo.h>
#include <maya/MPointArray.h>
#include <maya/MPxGeometryFilter.h>
#include <maya/MString.h>

#include "core/deform/DeformPipeline.h"
#include "core/deform/IslandMatrixFloats.h"
#include "core/record/BindText.h"
#include "plugin/DeformerAttributes.h"
#include "plugin/HostConvert.h"
#include "plugin/StatusCheck.h"
#include "plugin/VorlanDeformer.h"
#include "plugin/VorlanGPUDeformerKernel.h"

namespace vorlan {
namespace {

constexpr const char* kProgramName = "vorlanGPU";
constexpr const char* kKernelName = "vorlanDeform";
constexpr const char* kBlockedMessage = "vorlan GPU: blocked by blockGPU.";

void addMessage(MStringArray* messages, const char* text) {
    if (messages != nullptr) messages->append(MString(text));
}

// An OpenCL error is reported through the host and ends the evaluation.
bool clFailed(cl_int err) {
    if (err == CL_SUCCESS) return false;
    MOpenCLInfo::checkCLErrorStatus(err);
    return true;
}

// Uploads on the host's default queue once `after` (the last launch, which may still read the
// buffer) has finished. Blocking: the host-side array is rewritten by the next evaluation.
cl_int uploadAfter(MOpenCLBuffer& buffer, const void* data, std::size_t bytes, const MAutoCLEvent& after) {
    const bool wait = !after.isNull();
    return buffer.uploadDataToGPU(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), CL_TRUE, 0, bytes,
                                  const_cast<void*>(data), wait ? 1u : 0u,
                                  wait ? after.getReadOnlyRef() : nullptr);
}

// The user's way to keep one node on the CPU: a dynamic "blockGPU" attribute with a non-zero value.
bool blockedByUser(const MPlug& plug) {
    MStatus status;
    const MFnDependencyNode node(plug.node(), &status);
    if (!status) return false;
    const MPlug block = node.findPlug("blockGPU", true, &status);
    if (!status || block.isNull() || !block.isDynamic()) return false;
    const double value = block.asDouble(&status);
    return status && value != 0.0;
}

bool checkGpuInputs(MDataBlock& block, MStringArray* messages) {
    MStatus status;
    MDataHandle bind = block.inputValue(VorlanDeformer::bindData, &status);
    if (!status || bind.asString().length() == 0) {
        addMessage(messages, "vorlan GPU: bindData is empty.");
        return false;
    }
    MDataHandle driver = block.inputValue(VorlanDeformer::driverMesh, &status);
    if (!status || driver.asMesh().isNull()) {
        addMessage(messages, "vorlan GPU: driverMesh is empty.");
        return false;
    }
    return true;
}

// The driver's world-transformed mesh (null when nothing is connected) and its points, which
// are world positions.
MStatus readDriver(MDataBlock& block, MObject& driver, std::vector<Point>& points) {
    MStatus status;
    MDataHandle handle = block.inputValue(VorlanDeformer::driverMesh, &status);
    VORLAN_CHECK(status);
    driver = handle.asMeshTransformed();
    if (driver.isNull()) return MStatus::kSuccess;
    MFnMesh fn(driver, &status);
    VORLAN_CHECK(status);
    MPointArray array;
    VORLAN_CHECK(fn.getPoints(array, MSpace::kObject));
    points = toPoints(array);
    return MStatus::kSuccess;
}

// The local-to-world matrix the driven geometry carries into the deformer: the matrix the CPU
// deform receives as its world matrix.
MStatus geometryMatrix(MDataBlock& block, unsigned int multiIndex, MMatrix& matrix) {
    MStatus status;
    MArrayDataHandle inputs = block.inputArrayValue(MPxGeometryFilter::input, &status);
    VORLAN_CHECK(status);
    VORLAN_CHECK(inputs.jumpToElement(multiIndex));
    MDataHandle element = inputs.inputValue(&status);
    VORLAN_CHECK(status);
    MDataHandle geometry = element.child(MPxGeometryFilter::inputGeom);
    const MFnGeometryData fn(geometry.data(), &status);
    VORLAN_CHECK(status);
    VORLAN_CHECK(fn.getMatrix(matrix));
    return MStatus::kSuccess;
}

}  // namespace

VorlanGPUDeformer::~VorlanGPUDeformer() {
    VorlanGPUDeformer::terminate();
}

void VorlanGPUDeformer::terminate() {
    if (!lastKernelEvent_.isNull()) clWaitForEvents(1, lastKernelEvent_.getReadOnlyRef());
    lastKernelEvent_.reset();
    islandIdBuffer_.reset();
    matrixBuffer_.reset();
    matrixFloats_ = {};
    islandIds_.clear();
    bind_.reset();
    bindText_.clear();
    textRead_ = false;
    parseOK_ = false;
    lastContextNormal_ = true;
    weightCaches_ = IslandWeightCaches{};
    targetTopology_ = TopologyMemo{};
    driverTopology_ = TopologyMemo{};
    if (!kernel_.isNull()) MOpenCLInfo::releaseOpenCLKernel(kernel_);
    kernel_.reset();
    workGroupSize_ = 0;
    MPxGPUStandardDeformer::terminate();
}

MStatus VorlanGPUDeformer::uploadIslandIds() {
    islandIds_ = bind_.scaleIds;
    if (islandIds_.empty()) {
        islandIdBuffer_.reset();
        return MStatus::kSuccess;
    }
    if (clFailed(uploadAfter(islandIdBuffer_, islandIds_.data(), islandIds_.size() * sizeof(std::int32_t),
                             lastKernelEvent_))) {
        islandIdBuffer_.reset();
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

// The bind is keyed on its exact text: the same text is never parsed twice, and its island ids
// are uploaded again only when their buffer was dropped. A bind text runs to tens or hundreds of
// megabytes for a large creature, and comparing it costs a good part of the island stage, so it
// is compared only when it can have changed: before the first read, when the host reports
// bindData modified since the last GPU evaluation, and around evaluations outside the normal
// context (which may see another text), the same rule by which the node's CPU deform re-reads it.
MStatus VorlanGPUDeformer::prepareBind(MDataBlock& block, const MEvaluationNode& evaluationNode) {
    const bool mayHaveChanged = !textRead_ || !block.context().isNormal() || !lastContextNormal_ ||
                                hasAttributeBeenModified(evaluationNode, VorlanDeformer::bindData);
    if (mayHaveChanged) {
        MStatus status;
        MDataHandle handle = block.inputValue(VorlanDeformer::bindData, &status);
        VORLAN_CHECK(status);
        const MString& value = handle.asString();
        const std::string_view text(value.asChar(), value.length());
        textRead_ = true;
        if (text != bindText_) return parseBind(text);
    }
    if (bindText_.empty()) return MStatus::kSuccess;
    if (!parseOK_) return MStatus::kFailure;
    return islandIdBuffer_.buffer().isNull() ? uploadIslandIds() : MStatus(MStatus::kSuccess);
}

MStatus VorlanGPUDeformer::parseBind(std::string_view text) {
    bindText_.assign(text.data(), text.size());
    bind_.reset();
    parseOK_ = false;
    islandIds_.clear();
    islandIdBuffer_.reset();
    weightCaches_ = IslandWeightCaches{};
    if (bindText_.empty()) return MStatus::kSuccess;
    std::string error;
    parseOK_ = parseBindText(bindText_, bind_, error);
    if (!parseOK_) {
        MGlobal::displayWarning(
            toMString(std::string(VorlanDeformer::kTypeName) + ": GPU bindData parse failed: " + error));
        return MStatus::kFailure;
    }
    return uploadIslandIds();
}

// Compiled once per override; the warning repeats on every evaluation that still has no kernel.
bool VorlanGPUDeformer::prepareKernel() {
    if (kernel_.isNull())
        kernel_ =
            MOpenCLInfo::getOpenCLKernelFromString(kVorlanDeformKernelSource, kProgramName, kKernelName);
    if (kernel_.isNull()) {
        MGlobal::displayWarning("vorlan GPU: failed to compile OpenCL kernel; using CPU path.");
        return false;
    }
    if (workGroupSize_ == 0) {
        std::size_t size = 0;
        const cl_int err = clGetKernelWorkGroupInfo(kernel_.get(), MOpenCLInfo::getOpenCLDeviceId(),
                                                    CL_KERNEL_WORK_GROUP_SIZE, sizeof size, &size, nullptr);
        if (clFailed(err) || size == 0) return false;
        workGroupSize_ = size;
    }
    return true;
}

// In the normal context, one after another, a cache is read again only when the host reports
// its painted list modified since the last GPU evaluation; any other context may see other
// values, so it and the first normal evaluation after it read them all again.
void VorlanGPUDeformer::refreshWeightCaches(MDataBlock& block, const MEvaluationNode& evaluationNode) {
    const bool normalContext = block.context().isNormal();
    if (normalContext && lastContextNormal_) {
        auto modified = [&](const MObject& list, const MObject& child) {
            return hasAttributeBeenModified(evaluationNode, list) ||
                   hasAttributeBeenModified(evaluationNode, child);
        };
        if (modified(VorlanDeformer::spacingWeightList, VorlanDeformer::spacingWeights))
            weightCaches_.spacingWeights.valid = false;
        if (modified(VorlanDeformer::collisionWeightList, VorlanDeformer::collisionWeights))
            weightCaches_.collisionWeights.valid = false;
        if (modified(VorlanDeformer::spacingBiasList, VorlanDeformer::spacingBias))
            weightCaches_.spacingBias.valid = false;
    } else {
        weightCaches_.invalidate();
    }
    lastContextNormal_ = normalContext;
}

MPxGPUDeformer::DeformerStatus VorlanGPUDeformer::evaluate(
    MDataBlock& block, const MEvaluationNode& evaluationNode, const MPlug& outputPlug,
    const MPlugArray& inputPlugs, const MGPUDeformerData& inputData, MGPUDeformerData& outputData) {
    if (blockedByUser(outputPlug)) return kDeformerFailure;
    if (!hasSingleOutput(outputPlug.node()) || !checkGpuInputs(block, nullptr)) return kDeformerFailure;
    MAutoCLEvent syncEvent;
    const DeformerStatus prepared =
        prepareEvaluation(block, evaluationNode, outputPlug, inputPlugs, inputData, outputData, syncEvent);
    if (prepared != kDeformerSuccess) return prepared;

    const MStatus bound = prepareBind(block, evaluationNode);
    if (!bound || !parseOK_ || bind_.islands.empty() || bind_.vertexCount <= 0)
        return bindText_.empty() ? kDeformerPassThrough : kDeformerFailure;
    if (!prepareKernel()) return kDeformerFailure;

    MObject driver;
    std::vector<Point> driverPoints;
    if (!readDriver(block, driver, driverPoints)) return kDeformerFailure;
    if (driver.isNull()) return kDeformerPassThrough;
    const unsigned int multiIndex = outputPlug.logicalIndex();
    MObject driven;
    if (!inputMesh(block, multiIndex, driven)) return kDeformerFailure;
    // The CPU deform, which runs instead, shows the mismatch.
    std::string mismatch;
    if (!checkBindTopology(bind_, driven, driver, mismatch, &targetTopology_, &driverTopology_))
        return kDeformerFailure;
    MMatrix geometry;
    if (!geometryMatrix(block, multiIndex, geometry)) return kDeformerFailure;
    DeformSettings settings;
    if (!readDeformSettings(block, bind_, settings)) return kDeformerFailure;
    const DeformFlags flags = deformFlags(settings, bind_);

    // The island stage of the CPU deform, through the same core functions: only the float
    // conversion differs.
    refreshWeightCaches(block, evaluationNode);
    NodeIslandWeights weights(block, multiIndex, bind_, weightCaches_);
    const IslandTransforms transforms =
        prepareIslandTransforms(bind_, driverPoints, settings, flags, &weights);
    if (!weights.status()) {
        weights.status().pAPIerror(__FILE__, __LINE__);
        return kDeformerFailure;
    }
    const VertexPassContext context =
        makeVertexPassContext(bind_, transforms, settings, flags, toMatrix4(geometry));
    packIslandMatrices(context, bind_.islands.size(), matrixFloats_);
    if (clFailed(uploadAfter(matrixBuffer_, matrixFloats_.data(), matrixFloats_.size() * sizeof(float),
                             lastKernelEvent_)))
        return kDeformerFailure;
    lastKernelEvent_.reset();

    prepareAffectMapBuffer();
    prepareWeightsBuffer(evaluationNode);
    if (clFailed(initializeOutputPositions(syncEvent))) return kDeformerFailure;
    if (affectCount() == 0) return finishEvaluation(syncEvent, outputData);
    return launch(syncEvent, outputData);
}

MPxGPUDeformer::DeformerStatus VorlanGPUDeformer::launch(MAutoCLEvent& syncEvent,
                                                         MGPUDeformerData& outputData) {
    const bool weighted = hasEnvelopeWeights();
    const bool identity = isIdentityMap();
    const MAutoCLMem buffers[] = {
        outputPositions().buffer(),
        inputPositions().buffer(),
        weighted ? weightsBuffer().buffer() : MAutoCLMem(),
        identity ? MAutoCLMem() : affectMapBuffer().buffer(),
        islandIdBuffer_.buffer(),
        matrixBuffer_.buffer(),
    };
    const cl_float envelopeValue = envelope();
    const std::size_t bound =
        std::min(islandIds_.size(), static_cast<std::size_t>(std::max(bind_.vertexCount, 0)));
    const cl_uint bindVertexCount = static_cast<cl_uint>(bound);
    const cl_uint islandCount = static_cast<cl_uint>(bind_.islands.size());
    const cl_uint affected = affectCount();

    cl_kernel kernel = kernel_.get();
    cl_uint index = 0;
    cl_int err = CL_SUCCESS;
    for (const MAutoCLMem& buffer : buffers) {
        // A null buffer is a null pointer in the kernel (no weights, the identity affect map).
        err = clSetKernelArg(kernel, index++, sizeof(cl_mem),
                             buffer.isNull() ? nullptr : buffer.getReadOnlyRef());
        if (clFailed(err)) return kDeformerFailure;
    }
    const std::pair<std::size_t, const void*> values[] = {
        {sizeof envelopeValue, &envelopeValue},
        {sizeof bindVertexCount, &bindVertexCount},
        {sizeof islandCount, &islandCount},
        {sizeof affected, &affected},
    };
    for (const auto& [size, value] : values)
        if (clFailed(clSetKernelArg(kernel, index++, size, value))) return kDeformerFailure;

    MGPUEventList wait;
    wait.add(syncEvent);
    wait.add(islandIdBuffer_);
    wait.add(matrixBuffer_);
    if (!identity) wait.add(affectMapBuffer());
    if (weighted) wait.add(weightsBuffer());
    const std::size_t local = workGroupSize_;
    const std::size_t global = (static_cast<std::size_t>(affected) + local - 1) / local * local;
    err = clEnqueueNDRangeKernel(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), kernel, 1, nullptr, &global,
                                 &local, wait.size(), wait.array(),
                                 lastKernelEvent_.getReferenceForAssignment());
    if (clFailed(err)) return kDeformerFailure;
    return finishEvaluation(lastKernelEvent_, outputData);
}

MPxGPUDeformer* VorlanGPUDeformerInfo::createGPUDeformer() {
    return new VorlanGPUDeformer;
}

bool VorlanGPUDeformerInfo::validateNodeInGraph(MDataBlock& /*block*/,
                                                const MEvaluationNode& /*evaluationNode*/, const MPlug& plug,
                                                MStringArray* messages) {
    if (blockedByUser(plug)) {
        addMessage(messages, kBlockedMessage);
        return false;
    }
    if (hasSingleOutput(plug.node())) return true;
    addMessage(messages, "vorlan GPU: each node must drive exactly one mesh.");
    return false;
}

bool VorlanGPUDeformerInfo::validateNodeValues(MDataBlock& block, const MEvaluationNode& /*evaluationNode*/,
                                               const MPlug& plug, MStringArray* messages) {
    if (blockedByUser(plug)) {
        addMessage(messages, kBlockedMessage);
        return false;
    }
    return checkGpuInputs(block, messages);
}

const MObject VorlanGPUDeformerInfo::outputMeshAttribute() {
    return MPxGeometryFilter::outputGeom;
}

const MObject VorlanGPUDeformerInfo::inputMeshAttribute() {
    return MPxGeometryFilter::inputGeom;
}

VorlanGPUDeformerInfo& vorlanGPUDeformerInfo() {
    static VorlanGPUDeformerInfo info;
    return info;
}

}  // namespace vorlan
