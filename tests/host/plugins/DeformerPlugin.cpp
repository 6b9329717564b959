// A tiny deformer for the host tests and benchmarks: hostOffsetDeformer moves every member point
// by envelope * weight * offset, in object space, or in world space with worldSpace on (through
// the matrix the host passes to deform). With bulk on it reads and writes all positions at once
// instead of point by point. An envelope of 0 returns before touching anything.
//
// It also counts how it heard about a changed offset: setDependentsDirty calls (plain
// dependency-graph evaluation) and preEvaluation calls that saw a dirty offset (parallel
// evaluation). deform publishes both counts in plain int attributes.
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MItGeometry.h>
#include <maya/MPointArray.h>
#include <maya/MPxDeformerNode.h>

namespace {

class OffsetDeformer : public MPxDeformerNode {
public:
    static void* creator() { return new OffsetDeformer; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        offset = n.createPoint("offset", "of");  // children offsetX, offsetY, offsetZ
        n.setKeyable(true);
        worldSpace = n.create("worldSpace", "ws", MFnNumericData::kBoolean, 0.0);
        bulk = n.create("bulk", "bk", MFnNumericData::kBoolean, 0.0);
        dirtyNotices = n.create("dirtyNotices", "dn", MFnNumericData::kInt, 0.0);
        n.setStorable(false);
        preEvaluationNotices = n.create("preEvaluationNotices", "pen", MFnNumericData::kInt, 0.0);
        n.setStorable(false);
        for (const MObject& a : {offset, worldSpace, bulk, dirtyNotices, preEvaluationNotices}) {
            const MStatus st = addAttribute(a);
            if (!st) return st;
        }
        for (const MObject& a : {offset, worldSpace, bulk}) {
            const MStatus st = attributeAffects(a, outputGeom);
            if (!st) return st;
        }
        return MStatus::kSuccess;
    }

    MStatus setDependentsDirty(const MPlug& plug, MPlugArray&) override {
        if (plug.attribute() == offset || plug.parent().attribute() == offset) ++dirtyCount_;
        return MStatus::kSuccess;
    }
    MStatus preEvaluation(const MDGContext&, const MEvaluationNode& node) override {
        if (node.dirtyPlugExists(offset)) ++preEvaluationCount_;
        return MStatus::kSuccess;
    }

    MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix& world,
                   unsigned int multiIndex) override {
        block.outputValue(dirtyNotices).setInt(dirtyCount_);
        block.outputValue(preEvaluationNotices).setInt(preEvaluationCount_);
        const float env = block.inputValue(envelope).asFloat();
        if (env <= 0.0f) return MStatus::kSuccess;
        MPlug offsetPlug(thisMObject(), offset);
        MVector off;
        for (unsigned int i = 0; i < 3; ++i) off[i] = block.inputValue(offsetPlug.child(i)).asDouble();
        const bool inWorld = block.inputValue(worldSpace).asBool();
        const MMatrix toObject = world.inverse();
        auto moved = [&](const MPoint& p, int vertex) {
            const double w = env * weightValue(block, multiIndex, static_cast<unsigned int>(vertex));
            return inWorld ? (p * world + off * w) * toObject : p + off * w;
        };
        if (block.inputValue(bulk).asBool()) {
            MPointArray points;
            MStatus st = iter.allPositions(points);
            if (!st) return st;
            for (unsigned int k = 0; !iter.isDone(); iter.next(), ++k)
                points[k] = moved(points[k], iter.index());
            return iter.setAllPositions(points);
        }
        for (; !iter.isDone(); iter.next()) {
            const MStatus st = iter.setPosition(moved(iter.position(), iter.index()));
            if (!st) return st;
        }
        return MStatus::kSuccess;
    }

    static MObject offset, worldSpace, bulk, dirtyNotices, preEvaluationNotices;

private:
    int dirtyCount_ = 0;
    int preEvaluationCount_ = 0;
};
MObject OffsetDeformer::offset, OffsetDeformer::worldSpace, OffsetDeformer::bulk,
    OffsetDeformer::dirtyNotices, OffsetDeformer::preEvaluationNotices;

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "vorlan tests", "1.0", "Any");
    const MStatus st = plugin.registerNode("hostOffsetDeformer", 0x140601, OffsetDeformer::creator,
                                           OffsetDeformer::initialize, MPxNode::kDeformerNode);
    if (!st) MGlobal::displayError("hostDeformerPlugin: failed to register hostOffsetDeformer.");
    return st;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    return plugin.deregisterNode(0x140601);
}
