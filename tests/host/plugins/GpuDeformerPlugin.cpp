// A tiny GPU deformer plug-in for the host tests: deformer hostGpuOffset moves each member vertex
// by (offsetX, offsetY, offsetZ) × envelope × weight in object space, on the CPU in deform and
// on the GPU in its override's OpenCL kernel. With blockGpu on, the override refuses the node (a
// conditional attribute, so the host validates again when it changes). The override keeps the
// offset between evaluations and reads it again only when the host reports it modified, as
// overrides keep their uploads.
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MGPUDeformerRegistry.h>
#include <maya/MItGeometry.h>
#include <maya/MOpenCLInfo.h>
#include <maya/MPxDeformerNode.h>
#include <maya/MPxGPUStandardDeformer.h>

namespace {

// Registration and both deregistration paths use this id, so they have to share the one constant.
const MTypeId kNodeId(0x140602);
// The node name also serves as the kernel's function name when the program is built, so renaming
// the node means renaming the function in the source below.
const MString kNodeName("hostGpuOffset"), kRegistrant("hostGpuOffsetOverride");

// One work item handles one affected vertex. Weights are indexed by the position a in the affect
// list, positions by the vertex v. With affectMap {4, 9}, item 1 uses weights[1] and writes floats
// 27 to 29. A null map means v = a, and null weights count as 1. Vertices outside the map are not
// written, so the output must already hold their positions.
const char* kKernelSource = R"(
__kernel void hostGpuOffset(__global float* out, __global const float* in, __global const float* weights,
                            __global const uint* affectMap, float ox, float oy, float oz, float envelope,
                            uint affectCount) {
    const uint a = get_global_id(0);
    if (a >= affectCount) return;
    const uint v = affectMap ? affectMap[a] : a;
    const float s = envelope * (weights ? weights[a] : 1.0f);
    out[3 * v + 0] = in[3 * v + 0] + ox * s;
    out[3 * v + 1] = in[3 * v + 1] + oy * s;
    out[3 * v + 2] = in[3 * v + 2] + oz * s;
}
)";

// Raised and lowered by the override's constructor and destructor, and read from outside through
// the exported function below.
int deformersAlive = 0;

class OffsetNode : public MPxDeformerNode {
public:
    static void* creator() { return new OffsetNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        offsetX = n.create("offsetX", "ox", MFnNumericData::kDouble, 0.0);
        offsetY = n.create("offsetY", "oy", MFnNumericData::kDouble, 0.0);
        offsetZ = n.create("offsetZ", "oz", MFnNumericData::kDouble, 0.0);
        blockGpu = n.create("blockGpu", "bg", MFnNumericData::kBoolean, 0.0);
        // An attribute has to be added before attributeAffects may name it. The first failure ends
        // the loop and is returned.
        for (MObject* a : {&offsetX, &offsetY, &offsetZ, &blockGpu}) {
            MStatus st = addAttribute(*a);
            if (st) st = attributeAffects(*a, outputGeom);
            if (!st) return st;
        }
        return MStatus::kSuccess;
    }
    MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix&, unsigned int multiIndex) override {
        const double env = block.inputValue(envelope).asFloat();
        const MVector offset(block.inputValue(offsetX).asDouble(), block.inputValue(offsetY).asDouble(),
                             block.inputValue(offsetZ).asDouble());
        for (; !iter.isDone(); iter.next()) {
            // Weights are looked up by the vertex's own index, not by a running count, since the
            // iterator may visit just some of the vertices.
            const double w = weightValue(block, multiIndex, static_cast<unsigned int>(iter.index()));
            iter.setPosition(iter.position() + offset * (env * w));
        }
        return MStatus::kSuccess;
    }
    static MObject offsetX, offsetY, offsetZ, blockGpu;
};
MObject OffsetNode::offsetX, OffsetNode::offsetY, OffsetNode::offsetZ, OffsetNode::blockGpu;

// Between evaluations an instance keeps the built kernel, the last offset and the event of its
// last launch. evaluate fills them, and terminate drops them so that a later evaluate starts
// afresh.
class OffsetGpuDeformer : public MPxGPUStandardDeformer {
public:
    OffsetGpuDeformer() { ++deformersAlive; }
    // Inside a destructor the call resolves to this class's terminate. It may already have run by
    // then: it leaves its handles null, so a second pass skips the wait and the kernel release.
    ~OffsetGpuDeformer() override {
        terminate();
        --deformersAlive;
    }

    DeformerStatus evaluate(MDataBlock& block, const MEvaluationNode& evaluationNode, const MPlug& outputPlug,
                            const MPlugArray& inputPlugs, const MGPUDeformerData& inputData,
                            MGPUDeformerData& outputData) override {
        MAutoCLEvent sync;
        const DeformerStatus st =
            prepareEvaluation(block, evaluationNode, outputPlug, inputPlugs, inputData, outputData, sync);
        if (st != kDeformerSuccess) return st;
        // The kernel is built at the first evaluation and kept until terminate.
        if (kernel_.isNull())
            kernel_ = MOpenCLInfo::getOpenCLKernelFromString(kKernelSource, kNodeName, kNodeName);
        if (kernel_.isNull()) return kDeformerFailure;
        // Both buffers have to be prepared before the kernel arguments and the wait list below
        // make use of them.
        prepareAffectMapBuffer();
        prepareWeightsBuffer(evaluationNode);
        // The kernel touches affected vertices alone, so the full output is set up first. The sync
        // event joins the wait list below, which keeps the kernel from starting early.
        cl_int err = initializeOutputPositions(sync);
        if (err != CL_SUCCESS) {
            MOpenCLInfo::checkCLErrorStatus(err);
            return kDeformerFailure;
        }
        const cl_uint count = affectCount();
        // With no affected vertices there is nothing to launch, and an empty global range can be
        // an error in OpenCL. The output is finished on the sync event instead.
        if (count == 0) return finishEvaluation(sync, outputData);

        const MObject* offsets[3] = {&OffsetNode::offsetX, &OffsetNode::offsetY, &OffsetNode::offsetZ};
        // The first pass reads all three values. Later passes read just what changed: when offsetY
        // alone is animated, offset_[1] is refreshed and the other two keep their stored values.
        for (int i = 0; i < 3; ++i)
            if (!offsetRead_ || hasAttributeBeenModified(evaluationNode, *offsets[i]))
                offset_[i] = static_cast<float>(block.inputValue(*offsets[i]).asDouble());
        // This is set after the loop, since setting it inside would make the first pass skip
        // unmodified axes.
        offsetRead_ = true;
        const float* offset = offset_;
        const float env = envelope();
        const MAutoCLMem out = outputPositions().buffer(), in = inputPositions().buffer();
        // A null buffer here becomes a null kernel argument below, which the kernel reads as a
        // weight of 1 or as the identity map.
        const MAutoCLMem weights = hasEnvelopeWeights() ? weightsBuffer().buffer() : MAutoCLMem();
        const MAutoCLMem affect = isIdentityMap() ? MAutoCLMem() : affectMapBuffer().buffer();
        cl_kernel k = kernel_.get();
        err = clSetKernelArg(k, 0, sizeof(cl_mem), out.getReadOnlyRef());
        if (err == CL_SUCCESS) err = clSetKernelArg(k, 1, sizeof(cl_mem), in.getReadOnlyRef());
        if (err == CL_SUCCESS)
            err = clSetKernelArg(k, 2, sizeof(cl_mem), weights.isNull() ? nullptr : weights.getReadOnlyRef());
        if (err == CL_SUCCESS)
            err = clSetKernelArg(k, 3, sizeof(cl_mem), affect.isNull() ? nullptr : affect.getReadOnlyRef());
        // Arguments 4, 5 and 6 are ox, oy and oz. The indices follow the parameter order of the
        // kernel source, and the first error stops the chain and stays in err.
        for (cl_uint i = 0; i < 3 && err == CL_SUCCESS; ++i)
            err = clSetKernelArg(k, 4 + i, sizeof(float), &offset[i]);
        if (err == CL_SUCCESS) err = clSetKernelArg(k, 7, sizeof(float), &env);
        if (err == CL_SUCCESS) err = clSetKernelArg(k, 8, sizeof(cl_uint), &count);
        if (err != CL_SUCCESS) {
            MOpenCLInfo::checkCLErrorStatus(err);
            return kDeformerFailure;
        }
        MGPUEventList wait;
        wait.add(sync);
        // The conditions match those used for the arguments, so the launch waits for exactly the
        // optional buffers it reads.
        if (!isIdentityMap()) wait.add(affectMapBuffer());
        if (hasEnvelopeWeights()) wait.add(weightsBuffer());
        const size_t global = count;
        err = clEnqueueNDRangeKernel(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), k, 1, nullptr, &global,
                                     nullptr, wait.size(), wait.array(),
                                     lastLaunch_.getReferenceForAssignment());
        if (err != CL_SUCCESS) {
            MOpenCLInfo::checkCLErrorStatus(err);
            return kDeformerFailure;
        }
        // The kernel's own event is passed on, so that work using the output can wait for this
        // launch.
        return finishEvaluation(lastLaunch_, outputData);
    }

    void terminate() override {
        // A launch may still be running, so it is waited for before the kernel is released.
        if (!lastLaunch_.isNull()) clWaitForEvents(1, lastLaunch_.getReadOnlyRef());
        lastLaunch_.reset();
        if (!kernel_.isNull()) MOpenCLInfo::releaseOpenCLKernel(kernel_);
        kernel_.reset();
        // The next evaluate then reads the full offset again, even if the host reports nothing as
        // modified.
        offsetRead_ = false;
        MPxGPUStandardDeformer::terminate();
    }

private:
    float offset_[3] = {0.0f, 0.0f, 0.0f};
    bool offsetRead_ = false;
    MAutoCLKernel kernel_;
    MAutoCLEvent lastLaunch_;
};

class OffsetGpuInfo : public MGPUDeformerRegistrationInfo {
public:
    MPxGPUDeformer* createGPUDeformer() override { return new OffsetGpuDeformer; }
    bool validateNodeInGraph(MDataBlock&, const MEvaluationNode&, const MPlug&, MStringArray*) override {
        return true;
    }
    // The decision rests on the current value of blockGpu. Registering it as a conditional
    // attribute below is what makes the host ask again after a change.
    bool validateNodeValues(MDataBlock& block, const MEvaluationNode&, const MPlug&,
                            MStringArray* messages) override {
        if (!block.inputValue(OffsetNode::blockGpu).asBool()) return true;
        MOpenCLInfo::appendMessage(messages, "%s: blocked by blockGpu.", kNodeName.asChar());
        return false;
    }
};
// A static object, because registration is given its address and it has to remain in place as long
// as the plug-in is registered.
OffsetGpuInfo gpuInfo;

}  // namespace

// C linkage and default visibility let a test find the function by its plain name with dlsym.
extern "C" __attribute__((visibility("default"))) int hostGpuOffsetDeformersAlive() {
    return deformersAlive;
}

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "vorlan tests", "1.0", "Any");
    MStatus st = plugin.registerNode(kNodeName, kNodeId, OffsetNode::creator, OffsetNode::initialize,
                                     MPxNode::kDeformerNode);
    if (!st) return st;
    st = MGPUDeformerRegistry::registerGPUDeformerCreator(kNodeName, kRegistrant, &gpuInfo);
    if (st) st = MGPUDeformerRegistry::addConditionalAttribute(kNodeName, kRegistrant, OffsetNode::blockGpu);
    // The steps are undone in reverse and their results ignored, so st still reports the first
    // error. This also runs when registering the creator itself failed.
    if (!st) {
        MGPUDeformerRegistry::deregisterGPUDeformerCreator(kNodeName, kRegistrant);
        plugin.deregisterNode(kNodeId);
    }
    return st;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    // The override is removed before the node type it belongs to. If that fails, the node type
    // stays registered and the error is returned.
    const MStatus st = MGPUDeformerRegistry::deregisterGPUDeformerCreator(kNodeName, kRegistrant);
    if (!st) return st;
    return plugin.deregisterNode(kNodeId);
}
