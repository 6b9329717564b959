// A tiny locator plug-in for the viewport tests. Its draw override draws, in the locator's own
// space, three axis segments of half-length `size` as one line list (orange, width 2.5, short
// dotted, then back to solid) and the triangle (0,0,0), (size,0,0), (0,size,0) as one mesh (blue).
// With `xray` on it draws the same in an x-ray section as 2D viewport points; a non-empty `label`
// adds a text at the origin. `misuse` makes it break one draw manager rule on purpose.
#include <maya/MDagPath.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>

namespace {

const MTypeId kLocatorId(0x140601);
// This string ties the node type to its drawing: registerNode and the draw registry must get the
// same one. The drawdb/geometry prefix is what makes the viewport look for a draw override.
const MString kClassification("drawdb/geometry/hostTestLocator");
// Deregistering finds the creator by classification and registrant together, so both calls must
// use this same pair.
const MString kRegistrant("hostTestLocatorDraw");

// Counters the tests read through the exported functions below.
int dataCreated = 0, dataAlive = 0;

// Holds attributes and draws nothing itself; TestOverride reads them through the static handles.
class TestLocator : public MPxLocatorNode {
public:
    static void* creator() { return new TestLocator; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        size = n.create("size", "sz", MFnNumericData::kDouble, 1.0);
        xray = n.create("xray", "xr", MFnNumericData::kBoolean, 0.0);
        misuse = n.create("misuse", "mis", MFnNumericData::kInt, 0.0);
        MFnTypedAttribute t;
        label = t.create("label", "lbl", MFnData::kString);
        for (MObject* a : {&size, &xray, &misuse, &label}) {
            const MStatus st = addAttribute(*a);
            if (!st) return st;
        }
        return MStatus::kSuccess;
    }
    static MObject size, xray, misuse, label;
};
MObject TestLocator::size, TestLocator::xray, TestLocator::misuse, TestLocator::label;

// Carries the attribute values from prepareForDraw to addUIDrawables. The constructor and
// destructor keep the counters, so three objects made and two destroyed read as 3 created and 1
// alive.
struct TestData : MUserData {
    TestData() {
        ++dataCreated;
        ++dataAlive;
    }
    ~TestData() override { --dataAlive; }
    double size = 1.0;
    bool xray = false;
    int misuse = 0;
    MString label;
};

class TestOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj) { return new TestOverride(obj); }
    // There is no draw callback, as drawing goes through addUIDrawables. The last argument marks
    // the override always dirty, so changed attributes are picked up without an explicit dirty
    // notice.
    explicit TestOverride(const MObject& obj) : MPxDrawOverride(obj, nullptr, true) {}

    MHWRender::DrawAPI supportedDrawAPIs() const override { return MHWRender::kAllDevices; }
    // Without this answer the viewport would not call addUIDrawables.
    bool hasUIDrawables() const override { return true; }

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath&, const MHWRender::MFrameContext&,
                              MUserData* oldData) override {
        // The cast of a null pointer is null, so the first draw makes the data and later ones
        // refill the object handed back as oldData. Attributes are read at this stage, where the
        // dependency graph may be evaluated.
        auto* data = dynamic_cast<TestData*>(oldData);
        if (!data) data = new TestData;
        const MObject node = objPath.node();
        data->size = MPlug(node, TestLocator::size).asDouble();
        data->xray = MPlug(node, TestLocator::xray).asBool();
        data->misuse = MPlug(node, TestLocator::misuse).asInt();
        data->label = MPlug(node, TestLocator::label).asString();
        return data;
    }

    void addUIDrawables(const MDagPath& objPath, MHWRender::MUIDrawManager& dm,
                        const MHWRender::MFrameContext& frame, const MUserData* userData) override {
        using DM = MHWRender::MUIDrawManager;
        const auto* data = dynamic_cast<const TestData*>(userData);
        if (!data) return;
        const double s = data->size;
        MPointArray lines;
        // Each axis adds one pair of points, six in all. With size 2 the first pair is (-2,0,0)
        // and (2,0,0).
        for (int axis = 0; axis < 3; ++axis) {
            MPoint a, b;
            a[axis] = -s;
            b[axis] = s;
            lines.append(a);
            lines.append(b);
        }
        MPointArray triangle;
        triangle.append(0, 0, 0);
        triangle.append(s, 0, 0);
        triangle.append(0, s, 0);

        if (data->misuse == 1) dm.lineList(lines, false);  // before any drawable
        dm.beginDrawable(DM::kNonSelectable);
        if (data->xray) {
            dm.beginDrawInXray();
            // Points go from local to world space and then to viewport coordinates, overwriting
            // both lists. This must come before the draws below, which treat them as 2D when xray
            // is on.
            const MMatrix world = objPath.inclusiveMatrix();
            for (MPointArray* list : {&lines, &triangle})
                for (MPoint& p : *list) {
                    double x, y;
                    frame.worldToViewport(p * world, x, y);
                    p = MPoint(x, y, 0.0);
                }
        }
        const bool twoD = data->xray;
        dm.setColor(MColor(1.0f, 0.5f, 0.0f, 0.8f));
        dm.setLineWidth(2.5f);
        dm.setLineStyle(DM::kShortDotted);
        // Five points remain, an odd count where a line list needs two per segment.
        if (data->misuse == 4) lines.remove(lines.length() - 1);
        dm.lineList(lines, twoD);
        dm.setLineStyle(DM::kSolid);
        dm.setColor(MColor(0.2f, 0.4f, 1.0f, 0.6f));
        MUintArray badIndex;
        // The triangle has points 0 to 2, so index 7 lies past its end. The other modes pass no
        // index list and draw the points in order.
        if (data->misuse == 3)
            for (unsigned int i : {0u, 1u, 7u}) badIndex.append(i);
        const MUintArray* index = data->misuse == 3 ? &badIndex : nullptr;
        if (twoD)
            dm.mesh2d(DM::kTriangles, triangle, nullptr, index);
        else
            dm.mesh(DM::kTriangles, triangle, nullptr, nullptr, index);
        if (data->label.length() > 0) dm.text(MPoint(), data->label);
        // With xray off, misuse 5 ends an x-ray section that was not begun; misuse 2 leaves the
        // drawable open on the next line.
        if (data->xray || data->misuse == 5) dm.endDrawInXray();
        if (data->misuse != 2) dm.endDrawable();
    }
};

}  // namespace

// C linkage and default visibility let a test look this up by its plain name in the loaded
// plug-in, since the counters themselves are local to the file.
extern "C" __attribute__((visibility("default"))) int hostTestLocatorDataCreated() {
    return dataCreated;
}
extern "C" __attribute__((visibility("default"))) int hostTestLocatorDataAlive() {
    return dataAlive;
}

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "vorlan tests", "1.0", "Any");
    MStatus st = plugin.registerNode("hostTestLocator", kLocatorId, TestLocator::creator,
                                     TestLocator::initialize, MPxNode::kLocatorNode, &kClassification);
    if (!st) return st;
    st = MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, kRegistrant,
                                                               TestOverride::creator);
    // A node type without its drawing is not left behind: registration is rolled back and the
    // first error is returned.
    if (!st) {
        plugin.deregisterNode(kLocatorId);
        return st;
    }
    return MStatus::kSuccess;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    // Undoes the loading steps in reverse. If the creator cannot be removed, the node type stays
    // registered too.
    MStatus st = MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, kRegistrant);
    if (!st) return st;
    return plugin.deregisterNode(kLocatorId);
}
