// A GPU override for a deformer with the standard inputs (membership, painted weights,
// envelope): the host prepares the affect map (the vertex ids the deformer acts on, in
// membership order; the identity when it acts on every vertex in order), the weights (one
// float per affected vertex, when the node has painted weights) and the envelope; the override
// launches its kernel over the affect count between prepareEvaluation/initializeOutputPositions
// and finishEvaluation.
#pragma once

#include <maya/MPxGPUDeformer.h>

class MPxGPUStandardDeformer : public MPxGPUDeformer {
public:
    MPxGPUStandardDeformer();
    ~MPxGPUStandardDeformer() override;

    // Default: prepares and finishes with the input positions copied (no deformation).
    DeformerStatus evaluate(MDataBlock& block, const MEvaluationNode& evaluationNode, const MPlug& outputPlug,
                            const MPlugArray& inputPlugs, const MGPUDeformerData& inputData,
                            MGPUDeformerData& outputData) override;
    // Releases the buffers and events this base holds.
    void terminate() override;

    // Takes the input positions and the node's affect map, weights and envelope for this
    // evaluation. kDeformerFailure without input positions; kDeformerPassThrough when the
    // envelope is 0 and passThroughWithZeroEnvelope() holds. syncEvent is cleared.
    DeformerStatus prepareEvaluation(MDataBlock& block, const MEvaluationNode& evaluationNode,
                                     const MPlug& outputPlug, const MPlugArray& inputPlugs,
                                     const MGPUDeformerData& inputData, MGPUDeformerData& outputData,
                                     MAutoCLEvent& syncEvent);
    // Upload the affect map / weights when they changed since the last upload; each returns
    // whether it uploaded.
    bool prepareAffectMapBuffer();
    bool prepareWeightsBuffer(const MEvaluationNode& evaluationNode);
    // Makes the output positions a copy of the input positions (so unaffected vertices pass
    // through); syncEvent becomes the copy's event.
    cl_int initializeOutputPositions(MAutoCLEvent& syncEvent);
    // Hands the output positions, ready at syncEvent, to the output data.
    DeformerStatus finishEvaluation(const MAutoCLEvent& syncEvent, MGPUDeformerData& outputData);

    unsigned int affectCount() const;
    unsigned int fullCount() const;
    bool isIdentityMap() const;
    bool hasEnvelopeWeights() const;
    float envelope() const;
    MOpenCLBuffer& weightsBuffer();
    MOpenCLBuffer& affectMapBuffer();
    const MGPUDeformerBuffer& inputPositions();
    MGPUDeformerBuffer& outputPositions();
    // Whether an envelope of 0 passes the input through without a launch (default true).
    virtual bool passThroughWithZeroEnvelope() const { return true; }

private:
    MGPUDeformerBuffer input_, output_;
    MOpenCLBuffer affectMap_, weights_;
    std::vector<unsigned int> affectUploaded_;
    std::vector<float> weightsUploaded_;
    bool affectValid_ = false, weightsValid_ = false;
    unsigned int affectCount_ = 0, fullCount_ = 0;
    bool identity_ = true, hasWeights_ = false;
    float envelope_ = 1.0f;
};
