// MPxGPUDeformer and MPxGPUStandardDeformer with their buffers and event lists.
#include <maya/MOpenCLInfo.h>
#include <maya/MPxGPUStandardDeformer.h>

#include "gpu/GpuDeformers.h"

// --- data and events -------------------------------------------------------------------------------

MGPUDeformerBuffer MGPUDeformerData::getBuffer(const MUniqueString& name) const {
    // Returns a copy of the entry. An unknown name gives a default buffer instead of an error, so
    // callers check isValid().
    for (const auto& b : buffers_)
        if (b.name() == name) return b;
    return MGPUDeformerBuffer();
}

MGPUDeformerBuffer MGPUDeformerData::getBuffer(const MUniqueString& name, const MPlug&) const {
    // One geometry per evaluation in this host: the plug does not narrow the choice.
    return getBuffer(name);
}

void MGPUDeformerData::setBuffer(const MGPUDeformerBuffer& buffer) {
    // Replacing an entry of the same name keeps names unique, which getBuffer relies on because it
    // stops at the first match.
    for (auto& b : buffers_)
        if (b.name() == buffer.name()) {
            b = buffer;
            return;
        }
    buffers_.push_back(buffer);
}

void MGPUEventList::add(const MAutoCLEvent& event) {
    // OpenCL rejects wait lists that contain null events, so empty ones are dropped here.
    if (event.isNull()) return;
    // held_ keeps a reference on the event while events_ stores the raw handle for OpenCL calls.
    // The two must grow together, or a handle could outlive its event.
    held_.push_back(event);
    events_.push_back(event.get());
}

void MGPUEventList::add(MOpenCLBuffer& buffer) {
    add(buffer.bufferReadyEvent());
}

// --- MPxGPUDeformer ---------------------------------------------------------------------------------

MPxGPUDeformer::MPxGPUDeformer() = default;
MPxGPUDeformer::~MPxGPUDeformer() = default;
void MPxGPUDeformer::terminate() {}

MPxGPUDeformer::DeformerStatus MPxGPUDeformer::evaluate(MDataBlock& block,
                                                        const MEvaluationNode& evaluationNode,
                                                        const MPlug& outputPlug, const MPlugArray&,
                                                        const MGPUDeformerData& inputData,
                                                        MGPUDeformerData& outputData) {
    // Drops the plug array and forwards, so a deformer that implements the shorter form is also
    // reached through this one.
    return evaluate(block, evaluationNode, outputPlug, inputData, outputData);
}

MPxGPUDeformer::DeformerStatus MPxGPUDeformer::evaluate(MDataBlock&, const MEvaluationNode&, const MPlug&,
                                                        const MGPUDeformerData&, MGPUDeformerData&) {
    // The fallback when a deformer implements neither form.
    return kDeformerFailure;
}

MGPUDeformerBuffer MPxGPUDeformer::createOutputBuffer(const MGPUDeformerBuffer& inputBuffer) {
    cl_context ctx = MOpenCLInfo::getOpenCLContext();
    // The cast makes the product size_t, so a large mesh cannot overflow a 32-bit count.
    const size_t bytes = static_cast<size_t>(inputBuffer.elementCount()) * inputBuffer.elementSizeInBytes();
    // clCreateBuffer refuses a size of zero, so an empty input ends here along with a missing
    // context. Callers see an invalid buffer in both cases.
    if (!ctx || bytes == 0) return MGPUDeformerBuffer();
    cl_int err = CL_SUCCESS;
    cl_mem mem = clCreateBuffer(ctx, CL_MEM_READ_WRITE, bytes, nullptr, &err);
    if (err != CL_SUCCESS) {
        MOpenCLInfo::checkCLErrorStatus(err);
        return MGPUDeformerBuffer();
    }
    // NoRef takes over the reference that clCreateBuffer returned; adding another would leak the
    // memory. The new buffer carries the input's name but not its contents, which are undefined
    // until something writes them.
    return MGPUDeformerBuffer(inputBuffer.name(), MAutoCLMem(mem, MAutoCLMem::NoRef()), MAutoCLEvent(),
                              inputBuffer.elementCount(), inputBuffer.elementSizeInBytes(), false);
}

bool MPxGPUDeformer::hasAttributeBeenModified(const MEvaluationNode& evaluationNode,
                                              const MObject& attribute) {
    return evaluationNode.dirtyPlugExists(attribute);
}

MUniqueString MPxGPUDeformer::sPositionsName() {
    // prepareEvaluation looks up the input under this name, and createOutputBuffer copies it, so
    // the result is published under the same name.
    return MUniqueString::intern("positions");
}
MUniqueString MPxGPUDeformer::sGeometryMatrixName() {
    return MUniqueString::intern("geometryMatrix");
}
MUniqueString MPxGPUDeformer::sInverseGeometryMatrixName() {
    return MUniqueString::intern("inverseGeometryMatrix");
}

// --- MPxGPUStandardDeformer --------------------------------------------------------------------------

MPxGPUStandardDeformer::MPxGPUStandardDeformer() = default;
MPxGPUStandardDeformer::~MPxGPUStandardDeformer() = default;

// The default evaluation copies the positions unchanged: prepare, copy input to output, publish.
// The sync event links the steps, so the published buffer becomes ready when the copy finishes.
MPxGPUDeformer::DeformerStatus MPxGPUStandardDeformer::evaluate(
    MDataBlock& block, const MEvaluationNode& evaluationNode, const MPlug& outputPlug,
    const MPlugArray& inputPlugs, const MGPUDeformerData& inputData, MGPUDeformerData& outputData) {
    MAutoCLEvent sync;
    DeformerStatus st =
        prepareEvaluation(block, evaluationNode, outputPlug, inputPlugs, inputData, outputData, sync);
    // Pass-through returns here as well as failure, before the output buffer is touched.
    if (st != kDeformerSuccess) return st;
    const cl_int err = initializeOutputPositions(sync);
    if (err != CL_SUCCESS) {
        MOpenCLInfo::checkCLErrorStatus(err);
        return kDeformerFailure;
    }
    return finishEvaluation(sync, outputData);
}

void MPxGPUStandardDeformer::terminate() {
    input_ = MGPUDeformerBuffer();
    output_ = MGPUDeformerBuffer();
    // The buffers, the remembered uploads and the valid flags are reset together. A flag left set
    // would let a matching map skip its upload although the buffer is gone.
    affectMap_.reset();
    weights_.reset();
    affectUploaded_.clear();
    weightsUploaded_.clear();
    affectValid_ = weightsValid_ = false;
    affectCount_ = fullCount_ = 0;
}

MPxGPUDeformer::DeformerStatus MPxGPUStandardDeformer::prepareEvaluation(MDataBlock&, const MEvaluationNode&,
                                                                         const MPlug&, const MPlugArray&,
                                                                         const MGPUDeformerData& inputData,
                                                                         MGPUDeformerData&,
                                                                         MAutoCLEvent& syncEvent) {
    // Starts the event chain empty, so this evaluation does not wait on an event from an earlier
    // one.
    syncEvent.reset();
    // The map, weights and envelope come from the host's current inputs, not from the data block.
    // The prepare and initialize methods read the members set here, so this has to run first in
    // each evaluation.
    const vorlanhost::GpuDeformInputs* in = vorlanhost::currentGpuInputs();
    input_ = inputData.getBuffer(sPositionsName());
    if (!in || !input_.isValid()) return kDeformerFailure;
    fullCount_ = input_.elementCount();
    identity_ = in->identity;
    // An identity map carries no index list, so each vertex counts as affected. With 1000 vertices
    // and a map of 40 entries, affectCount_ is 40 and fullCount_ stays 1000.
    affectCount_ = identity_ ? fullCount_ : static_cast<unsigned int>(in->affectMap.size());
    hasWeights_ = !in->weights.empty();
    envelope_ = in->envelope;
    // Weights run parallel to the affected vertices, not to the full mesh; a shorter array would
    // be read past its end.
    if (hasWeights_ && in->weights.size() != affectCount_) return kDeformerFailure;
    // Tested after the size check, so mismatched weights fail even when the envelope is zero.
    if (envelope_ == 0.0f && passThroughWithZeroEnvelope()) return kDeformerPassThrough;
    return kDeformerSuccess;
}

bool MPxGPUStandardDeformer::prepareAffectMapBuffer() {
    const vorlanhost::GpuDeformInputs* in = vorlanhost::currentGpuInputs();
    if (!in || identity_) return false;
    // Compares contents, so an equal map in a new vector costs no upload. False means there was
    // nothing new to send.
    if (affectValid_ && affectUploaded_ == in->affectMap) return false;
    affectUploaded_ = in->affectMap;
    affectValid_ = true;
    // There are no bytes to send for an empty map, but it is remembered, so the next empty map
    // counts as unchanged.
    if (affectUploaded_.empty()) return true;
    // The blocking upload means the vector need not stay untouched once the call returns.
    const cl_int err = affectMap_.uploadDataToGPU(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), CL_TRUE, 0,
                                                  affectUploaded_.size() * sizeof(unsigned int),
                                                  affectUploaded_.data(), 0, nullptr);
    if (err != CL_SUCCESS) {
        MOpenCLInfo::checkCLErrorStatus(err);
        // Forgets the failed upload, so the next call tries again even with the same map.
        affectValid_ = false;
    }
    return true;
}

bool MPxGPUStandardDeformer::prepareWeightsBuffer(const MEvaluationNode&) {
    const vorlanhost::GpuDeformInputs* in = vorlanhost::currentGpuInputs();
    // hasWeights_ comes from prepareEvaluation, so the weights are not empty past this point and
    // need no check of their own.
    if (!in || !hasWeights_) return false;
    // The same content test as for the affect map, made on the weight values.
    if (weightsValid_ && weightsUploaded_ == in->weights) return false;
    weightsUploaded_ = in->weights;
    weightsValid_ = true;
    const cl_int err = weights_.uploadDataToGPU(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), CL_TRUE, 0,
                                                weightsUploaded_.size() * sizeof(float),
                                                weightsUploaded_.data(), 0, nullptr);
    if (err != CL_SUCCESS) {
        MOpenCLInfo::checkCLErrorStatus(err);
        weightsValid_ = false;
    }
    return true;
}

cl_int MPxGPUStandardDeformer::initializeOutputPositions(MAutoCLEvent& syncEvent) {
    if (!input_.isValid()) return CL_INVALID_MEM_OBJECT;
    // The output buffer is reused between evaluations and allocated again when the vertex count
    // changes.
    if (!output_.isValid() || output_.elementCount() != input_.elementCount()) {
        output_ = createOutputBuffer(input_);
        if (!output_.isValid()) return CL_MEM_OBJECT_ALLOCATION_FAILURE;
    }
    // This local keeps the input's event alive until the enqueue, as the wait array holds bare
    // handles.
    const MAutoCLEvent inputReady = input_.bufferReadyEvent();
    cl_event wait[2];
    cl_uint waits = 0;
    if (!inputReady.isNull()) wait[waits++] = inputReady.get();
    if (!syncEvent.isNull()) wait[waits++] = syncEvent.get();
    MAutoCLEvent copied;
    // The copy is only queued. OpenCL demands a null list when the wait count is 0, hence the
    // conditional pointer.
    const cl_int err = clEnqueueCopyBuffer(
        MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), input_.buffer().get(), output_.buffer().get(), 0, 0,
        static_cast<size_t>(input_.elementCount()) * input_.elementSizeInBytes(), waits,
        waits ? wait : nullptr, copied.getReferenceForAssignment());
    // The copy already waits on the old event, so later work needs to wait on the new one alone.
    // On failure the caller's event is left as it was.
    if (err == CL_SUCCESS) syncEvent = copied;
    return err;
}

MPxGPUDeformer::DeformerStatus MPxGPUStandardDeformer::finishEvaluation(const MAutoCLEvent& syncEvent,
                                                                        MGPUDeformerData& outputData) {
    if (!output_.isValid()) return kDeformerFailure;
    // The event must be attached before setBuffer, which stores a copy; set afterwards, it would
    // not reach outputData.
    output_.setBufferReadyEvent(syncEvent);
    outputData.setBuffer(output_);
    return kDeformerSuccess;
}

unsigned int MPxGPUStandardDeformer::affectCount() const {
    // This and the getters below reflect the latest prepareEvaluation.
    return affectCount_;
}
unsigned int MPxGPUStandardDeformer::fullCount() const {
    return fullCount_;
}
bool MPxGPUStandardDeformer::isIdentityMap() const {
    return identity_;
}
bool MPxGPUStandardDeformer::hasEnvelopeWeights() const {
    return hasWeights_;
}
float MPxGPUStandardDeformer::envelope() const {
    return envelope_;
}
MOpenCLBuffer& MPxGPUStandardDeformer::weightsBuffer() {
    return weights_;
}
MOpenCLBuffer& MPxGPUStandardDeformer::affectMapBuffer() {
    // Not filled for an identity map, so check isIdentityMap() before binding it.
    return affectMap_;
}
const MGPUDeformerBuffer& MPxGPUStandardDeformer::inputPositions() {
    return input_;
}
MGPUDeformerBuffer& MPxGPUStandardDeformer::outputPositions() {
    // initializeOutputPositions may replace the buffer behind this reference, so take the memory
    // handle after that call.
    return output_;
}
