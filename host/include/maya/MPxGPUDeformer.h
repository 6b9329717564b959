// Base of a deformer's GPU override (OpenCL), with the buffers and event lists it works with.
//
// The host evaluates a deformer through its override when the scene's GPU evaluation is on, the
// node type has a registered override (MGPUDeformerRegistry) and the node passes validation. The
// input data holds the input positions (sPositionsName(): three packed floats per vertex, all
// vertices of the mesh in vertex order); evaluate puts the output positions buffer in the output
// data and returns kDeformerSuccess, or kDeformerPassThrough to hand the input on unchanged
// (the output data then holds no positions), or kDeformerFailure to have the host run the node's
// CPU deform instead. terminate() is called before the host destroys the override.
#pragma once

#include <maya/MDataBlock.h>
#include <maya/MEvaluationNode.h>
#include <maya/MOpenCLAutoPtr.h>
#include <maya/MOpenCLBuffer.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MUniqueString.h>

#include <vector>

class MGPUDeformerBuffer {
public:
    MGPUDeformerBuffer() = default;
    bool isValid() const { return !buffer_.isNull(); }
    const MAutoCLMem buffer() const { return buffer_; }
    const MAutoCLEvent bufferReadyEvent() const { return ready_; }
    void setBufferReadyEvent(const MAutoCLEvent& event) { ready_ = event; }
    unsigned int elementCount() const { return count_; }
    unsigned int elementSizeInBytes() const { return elementSize_; }
    bool isReadOnly() const { return readOnly_; }
    const MUniqueString name() const { return name_; }

#ifdef VORLAN_HOST_INTERNALS
    MGPUDeformerBuffer(const MUniqueString& name, const MAutoCLMem& buffer, const MAutoCLEvent& ready,
                       unsigned int count, unsigned int elementSize, bool readOnly)
        : name_(name),
          buffer_(buffer),
          ready_(ready),
          count_(count),
          elementSize_(elementSize),
          readOnly_(readOnly) {}
#endif

private:
    MUniqueString name_;
    MAutoCLMem buffer_;
    MAutoCLEvent ready_;
    unsigned int count_ = 0, elementSize_ = 0;
    bool readOnly_ = false;
};

class MGPUDeformerData {
public:
    virtual ~MGPUDeformerData() = default;
    // An invalid buffer when none has the name.
    virtual MGPUDeformerBuffer getBuffer(const MUniqueString& name) const;
    MGPUDeformerBuffer getBuffer(const MUniqueString& name, const MPlug& plug) const;
    // Replaces a buffer of the same name.
    virtual void setBuffer(const MGPUDeformerBuffer& buffer);

#ifdef VORLAN_HOST_INTERNALS
    const std::vector<MGPUDeformerBuffer>& hostBuffers() const {
        return buffers_;
    }
#endif

private:
    std::vector<MGPUDeformerBuffer> buffers_;
};

// Events for an OpenCL wait list; null events are left out.
class MGPUEventList {
public:
    MGPUEventList() = default;
    void add(const MAutoCLEvent& event);
    void add(MOpenCLBuffer& buffer);
    const cl_event* array() const { return events_.empty() ? nullptr : events_.data(); }
    cl_uint size() const { return static_cast<cl_uint>(events_.size()); }

private:
    std::vector<MAutoCLEvent> held_;
    std::vector<cl_event> events_;
};

class MPxGPUDeformer {
public:
    enum DeformerStatus {
        kDeformerSuccess = 0,
        kDeformerFailure = 1,
        kDeformerRetryMainThread = 2,
        kDeformerPassThrough = 3
    };

    MPxGPUDeformer();
    virtual ~MPxGPUDeformer();
    virtual void terminate();
    // Default: calls the older form without the input plugs.
    virtual DeformerStatus evaluate(MDataBlock& block, const MEvaluationNode& evaluationNode,
                                    const MPlug& outputPlug, const MPlugArray& inputPlugs,
                                    const MGPUDeformerData& inputData, MGPUDeformerData& outputData);
    // Default: kDeformerFailure.
    virtual DeformerStatus evaluate(MDataBlock& block, const MEvaluationNode& evaluationNode,
                                    const MPlug& outputPlug, const MGPUDeformerData& inputData,
                                    MGPUDeformerData& outputData);

    // A new writable buffer shaped like the input one (same name, count and element size), not
    // initialised; invalid when the device cannot allocate it.
    MGPUDeformerBuffer createOutputBuffer(const MGPUDeformerBuffer& inputBuffer);

    // Whether the attribute (or a plug under it) was modified since the node's last evaluation.
    static bool hasAttributeBeenModified(const MEvaluationNode& evaluationNode, const MObject& attribute);

    static MUniqueString sPositionsName();
    static MUniqueString sGeometryMatrixName();
    static MUniqueString sInverseGeometryMatrixName();
};
