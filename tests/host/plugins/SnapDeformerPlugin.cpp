// A small body-following deformer built the way the real plug-in is: against the SDK's surface
// only (no host-side members), so it also proves that this surface is enough for one.
//
// hostSnapDeformer pulls every member point of its geometry toward the closest point of the mesh
// connected to driverMesh (world space on both sides), by pull × envelope × weight; mode "off"
// leaves the points alone. The command hostSnap drivenMesh driverMesh (or the two selected
// meshes) makes one with the deformer command, connects the driver's world mesh and stores the
// driver shape's name in the node's label; its result is the node's name.
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MItGeometry.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MPxCommand.h>
#include <maya/MPxDeformerNode.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

// Every failed status is reported with its file and line, then returned.
#define SNAP_CHECK(expression)                         \
    do {                                               \
        const MStatus snapStatus_ = (expression);      \
        if (!snapStatus_) {                            \
            snapStatus_.pAPIerror(__FILE__, __LINE__); \
            return snapStatus_;                        \
        }                                              \
    } while (0)

namespace {

// This id both registers and deregisters the node type. Maya binary scenes record a node by it, so
// a changed id would stop saved nodes from loading.
const MTypeId kSnapId(0x140603);
const char* kSnapNode = "hostSnapDeformer";
const char* kSnapCommand = "hostSnap";

class SnapDeformer : public MPxDeformerNode {
public:
    // The enum attribute stores these numbers and deform compares the stored short with kOff, so a
    // new mode needs a field in initialize as well as a value here.
    enum Mode { kClosest = 0, kOff = 1 };

    static void* creator() { return new SnapDeformer; }
    // Runs once, when the node type is registered, and fills static handles shared by every node.
    // An attribute must be added before attributeAffects may name it, hence the two loops in this
    // order.
    static MStatus initialize() {
        MStatus st;
        MFnTypedAttribute typed;
        driverMesh = typed.create("driverMesh", "drv", MFnData::kMesh, MObject::kNullObj, &st);
        SNAP_CHECK(st);
        // The mesh arrives through the connection, so the scene file keeps the connection and not
        // a copy of the mesh.
        typed.setStorable(false);
        label = typed.create("label", "lb", MFnData::kString, MObject::kNullObj, &st);
        SNAP_CHECK(st);
        MFnNumericAttribute numeric;
        pull = numeric.create("pull", "pl", MFnNumericData::kDouble, 1.0, &st);
        SNAP_CHECK(st);
        numeric.setMin(0.0);
        numeric.setMax(1.0);
        numeric.setKeyable(true);
        MFnEnumAttribute enumeration;
        mode = enumeration.create("mode", "md", kClosest, &st);
        SNAP_CHECK(st);
        SNAP_CHECK(enumeration.addField("closest", kClosest));
        SNAP_CHECK(enumeration.addField("off", kOff));
        MFnMessageAttribute message;
        owner = message.create("owner", "own", &st);
        SNAP_CHECK(st);
        for (const MObject& a : {driverMesh, label, pull, mode, owner}) SNAP_CHECK(addAttribute(a));
        // label and owner stay out of this list, so editing them does not make the deformation run
        // again.
        for (const MObject& a : {driverMesh, pull, mode}) SNAP_CHECK(attributeAffects(a, outputGeom));
        return MStatus::kSuccess;
    }

    // Each point goes from object to world space, moves part of the way to its closest point on
    // the driver, and goes back. With envelope 1, pull 0.5 and weight 0.5, w is 0.25: a point at x
    // = 0 whose closest point is at x = 4 ends at x = 1.
    MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix& toWorld,
                   unsigned int multiIndex) override {
        MStatus st;
        const float env = block.inputValue(envelope, &st).asFloat();
        SNAP_CHECK(st);
        const double amount = block.inputValue(pull, &st).asDouble();
        SNAP_CHECK(st);
        const short how = block.inputValue(mode, &st).asShort();
        SNAP_CHECK(st);
        // The output geometry already holds the input points when deform is called, so returning
        // success leaves them as they were. Testing this before driverMesh is read also spares
        // evaluating the driver.
        if (env == 0.0f || amount == 0.0 || how == kOff) return MStatus::kSuccess;
        // The transformed mesh has its world matrix applied to its points. That is why the search
        // below takes a world position yet asks for kObject: for this mesh data the two spaces
        // coincide.
        const MObject driver = block.inputValue(driverMesh, &st).asMeshTransformed();
        SNAP_CHECK(st);
        if (driver.isNull()) return MStatus::kSuccess;  // nothing connected yet
        const MFnMesh body(driver, &st);
        SNAP_CHECK(st);
        // The grid is built for the first search and reused by the later ones, so the structure
        // has to outlive the loop.
        MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();

        const MMatrix toObject = toWorld.inverse();
        MPointArray points;
        SNAP_CHECK(iter.allPositions(points));
        // k counts places in the points array while iter.index() is the component's own number.
        // They differ when the deformer acts on part of a mesh: if only vertex 7 is a member, k is
        // 0 and the weight is looked up for 7.
        for (unsigned int k = 0; !iter.isDone(); iter.next(), ++k) {
            const MPoint world = points[k] * toWorld;
            MPoint closest;
            SNAP_CHECK(body.getClosestPoint(world, closest, MSpace::kObject, nullptr, &accel));
            const double w =
                env * amount * weightValue(block, multiIndex, static_cast<unsigned int>(iter.index()));
            points[k] = (world + (closest - world) * w) * toObject;
        }
        // Positions are written together after the loop, so a failed search returns before any
        // point has moved.
        return iter.setAllPositions(points);
    }

    static MObject driverMesh, label, pull, mode, owner;
};
MObject SnapDeformer::driverMesh, SnapDeformer::label, SnapDeformer::pull, SnapDeformer::mode,
    SnapDeformer::owner;

// The mesh shape an item of the list names (a transform stands for its shape).
MStatus meshAt(const MSelectionList& list, unsigned int index, MDagPath& path) {
    // A path that cannot be extended to a shape is reported here with file and line. A shape of
    // another kind returns kInvalidParameter without a report, and the caller shows the message.
    SNAP_CHECK(list.getDagPath(index, path));
    SNAP_CHECK(path.extendToShape());
    return path.hasFn(MFn::kMesh) ? MStatus::kSuccess : MStatus::kInvalidParameter;
}

class SnapCommand : public MPxCommand {
public:
    static void* creator() { return new SnapCommand; }
    static MSyntax newSyntax() {
        MSyntax syntax;
        // The syntax lets through zero, one or two names; doIt insists on exactly two list
        // entries, counted after the selection has stood in for missing arguments.
        syntax.setObjectType(MSyntax::kStringObjects, 0, 2);
        syntax.useSelectionAsDefault(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MSelectionList list;
        if (args.length() == 0) {
            SNAP_CHECK(MGlobal::getActiveSelectionList(list));
        } else {
            // A name that matches nothing adds no entry, so the length test below turns it into
            // the usage message.
            for (unsigned int i = 0; i < args.length(); ++i) list.add(args.asString(i));
        }
        MDagPath driven, driver;
        // Order gives the roles: the first entry is deformed and the second is the target. The
        // length is tested first, so meshAt is not asked for an entry that is missing.
        if (list.length() != 2 || !meshAt(list, 0, driven) || !meshAt(list, 1, driver)) {
            displayError(MString(kSnapCommand) + ": give a driven mesh and a driver mesh.");
            return MStatus::kInvalidParameter;
        }

        MStringArray made;
        // The full path is passed because a short name can match several nodes. The command
        // returns a list of names, of which the first is taken as the new deformer.
        SNAP_CHECK(MGlobal::executeCommand(
            MString("deformer -type ") + kSnapNode + " " + driven.fullPathName(), made));
        MSelectionList madeList;
        MObject node;
        SNAP_CHECK(madeList.add(made[0]));
        SNAP_CHECK(madeList.getDependNode(0, node));
        MFnGeometryFilter filter(node);
        // One mesh was handed to the deformer command, so exactly one output connection is
        // expected before the driver is attached.
        if (filter.numOutputConnections() != 1) {
            displayError(MString(kSnapCommand) + ": the deformer drives no mesh.");
            return MStatus::kFailure;
        }

        MStatus st;
        const MFnDependencyNode deformer(node);
        const MPlug worldMesh = MFnDependencyNode(driver.node()).findPlug("worldMesh", true, &st);
        SNAP_CHECK(st);
        // worldMesh has one element per instance of the shape, each with that instance's world
        // matrix. A driver named through its second path has instance number 1 and connects
        // worldMesh[1].
        const MPlug source = worldMesh.elementByLogicalIndex(driver.instanceNumber(), &st);
        SNAP_CHECK(st);
        // The modifier only queues the connection and the label; both take effect in doIt, and the
        // node's name becomes the result after that succeeds.
        SNAP_CHECK(modifier_.connect(source, deformer.findPlug("driverMesh", true)));
        SNAP_CHECK(modifier_.newPlugValueString(deformer.findPlug("label", true), driver.partialPathName()));
        SNAP_CHECK(modifier_.doIt());
        setResult(deformer.name());
        return MStatus::kSuccess;
    }

private:
    MDGModifier modifier_;
};

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "vorlan tests", "1.0", "Any");
    MStatus st = plugin.registerNode(kSnapNode, kSnapId, SnapDeformer::creator, SnapDeformer::initialize,
                                     MPxNode::kDeformerNode);
    if (!st) return st;
    // If the command cannot be registered, the node type is taken back, so a failed load leaves
    // neither behind.
    st = plugin.registerCommand(kSnapCommand, SnapCommand::creator, SnapCommand::newSyntax);
    if (!st) plugin.deregisterNode(kSnapId);
    return st;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    // The command goes first because it creates nodes of this type. If that fails, the node type
    // stays registered and the failure is returned.
    SNAP_CHECK(plugin.deregisterCommand(kSnapCommand));
    return plugin.deregisterNode(kSnapId);
}
