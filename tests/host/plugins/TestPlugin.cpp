// A tiny plug-in for the host tests: one node type whose output doubles its input and counts
// its computes, and one undoable command that makes such a node and sets its input.
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MPxNode.h>

namespace {

class DoublerNode : public MPxNode {
public:
    static void* creator() { return new DoublerNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        input = n.create("input", "in", MFnNumericData::kDouble, 1.0);
        n.setKeyable(true);
        n.setMin(0.0);
        n.setMax(10.0);
        // The output is derived from the input, so it can be neither set by hand nor saved.
        output = n.create("output", "out", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        n.setStorable(false);
        computeCount = n.create("computeCount", "cc", MFnNumericData::kInt, 0.0);
        n.setStorable(false);
        MStatus st = addAttribute(input);
        if (!st) return st;
        st = addAttribute(output);
        if (!st) return st;
        st = addAttribute(computeCount);
        if (!st) return st;
        // computeCount is not named as affected, so reading it does not cause a compute and leaves
        // the count as it was.
        return attributeAffects(input, output);
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        // Other plugs are declined, which leaves them to the default handling.
        if (plug.attribute() != output) return MStatus::kUnknownParameter;
        const double in = block.inputValue(input).asDouble();
        // An input of 3 gives 6. Once the plug is clean, further reads take the stored value until
        // the input changes, so the count rises per evaluation and not per read.
        block.outputValue(output).setDouble(2.0 * in);
        block.setClean(plug);
        // Counting is not part of the result: written straight into the data block.
        MDataHandle count = block.outputValue(computeCount);
        // The handle still holds the earlier count, so a third compute turns 2 into 3.
        count.setInt(count.asInt() + 1);
        return MStatus::kSuccess;
    }
    static MObject input, output, computeCount;
};
MObject DoublerNode::input, DoublerNode::output, DoublerNode::computeCount;

// hostTestCommand [value]: creates a hostTestNode with its input set; result: the node name.
class MakeDoublerCommand : public MPxCommand {
public:
    static void* creator() { return new MakeDoublerCommand; }
    bool isUndoable() const override { return true; }
    // Reads the value, queues the creation and the input, and lets redoIt carry both out. A
    // missing value means 1.0, and arguments after the first are ignored.
    MStatus doIt(const MArgList& args) override {
        double value = 1.0;
        if (args.length() > 0) {
            MStatus st;
            value = args.asDouble(0, &st);
            // A value that is not a number ends the command before anything is queued, so no node
            // is left over.
            if (!st) {
                displayError("hostTestCommand: the value must be a number.");
                return st;
            }
        }
        MStatus st;
        // The node object is available at once, which lets the next step queue its input value
        // before the modifier has run.
        node_ = modifier_.createNode("hostTestNode", &st);
        if (!st) return st;
        modifier_.newPlugValueDouble(MPlug(node_, DoublerNode::input), value);
        return redoIt();
    }
    MStatus redoIt() override {
        const MStatus st = modifier_.doIt();
        // The name is read after the modifier has run, and again on each redo, so the result names
        // the node as it then exists.
        if (st) setResult(MFnDependencyNode(node_).name());
        return st;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }

private:
    // Must live as long as the command, because undoIt and redoIt replay the queue that doIt
    // filled.
    MDGModifier modifier_;
    MObject node_;
};

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "vorlan tests", "1.0", "Any");
    MStatus st = plugin.registerNode("hostTestNode", 0x140600, DoublerNode::creator, DoublerNode::initialize);
    if (!st) {
        MGlobal::displayError("hostTestPlugin: failed to register hostTestNode.");
        return st;
    }
    st = plugin.registerCommand("hostTestCommand", MakeDoublerCommand::creator);
    // The node type was registered first, so a failure here takes it back before returning.
    if (!st) {
        MGlobal::displayError("hostTestPlugin: failed to register hostTestCommand.");
        plugin.deregisterNode(0x140600);
        return st;
    }
    return MStatus::kSuccess;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    // The command creates nodes by type name, so it is removed before the type.
    MStatus st = plugin.deregisterCommand("hostTestCommand");
    if (!st) return st;
    return plugin.deregisterNode(0x140600);
}
