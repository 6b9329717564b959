// The viewport refresh: every visible locator with a registered draw override is drawn through
// it, and what it drew is recorded.
#include <vorlanhost/Viewport.h>

#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MPlug.h>

#include "scene/BuiltinNodes.h"
#include "scene/Graph.h"
#include "session/Host.h"
#include "viewport/DrawOverrides.h"
#include "viewport/DrawRecording.h"
#include "viewport/DrawStyle.h"

namespace vorlanhost {

namespace {

// Runs the draw overrides of visible locators and collects what they drew into a ViewportFrame.
// refreshViewport first drops overrides whose node is gone, then finds or creates one per node and
// draws each visible path through it. Overrides and their prepared data live on in the shared
// DrawOverrides between refreshes, so a locator is prepared again only when needed. Problems are
// noted in the locator's draw and do not stop the refresh.
MDagPath toDagPath(const std::vector<Node*>& nodes) {
    std::vector<MObject> objects;
    for (Node* n : nodes) objects.push_back(n->object());
    return MDagPath(objects);
}

// An empty, unknown or non-DAG camera name gives an empty path, and drawing goes on with the
// matrices of the ViewportCamera.
MDagPath cameraPath(const ViewportCamera& camera) {
    if (camera.cameraNode.empty()) return MDagPath();
    Node* n = resolveNode(camera.cameraNode);
    if (!n || !n->type->dag) return MDagPath();
    return MDagPath::getAPathTo(n->object());
}

// Returns the node's existing override if it comes from the current registration, or makes a new
// one. Null means that the creator returned null, which is noted in draw.problems.
DrawOverrideInstance* instanceFor(Node& node, const DrawOverrideRegistration& reg, LocatorDraw& draw) {
    DrawOverrides& o = DrawOverrides::get();
    for (auto& i : o.instances)
        if (i->node.lock().get() == &node) {
            if (i->registration == reg.serial) return i.get();
            // Registered anew since: the old override goes, a new one is made below.
            o.destroyIf([&](const DrawOverrideInstance& x) { return &x == i.get(); });
            // The loop must end here, as it can't go on walking a list that has just changed.
            break;
        }
    MHWRender::MPxDrawOverride* made = reg.creator(node.object());
    if (!made) {
        draw.problems.push_back("the draw override creator of '" + reg.classification + "' returned null");
        return nullptr;
    }
    auto inst = std::make_unique<DrawOverrideInstance>();
    inst->node = std::static_pointer_cast<Node>(node.shared_from_this());
    inst->registration = reg.serial;
    inst->library = reg.library;
    inst->override.reset(made);
    o.instances.push_back(std::move(inst));
    // The list holds owning pointers to the instances, so this address stays good when the list
    // grows, until the instance itself is removed.
    return o.instances.back().get();
}

// Takes one path through the override in a fixed order: transform, prepareForDraw if needed, UI
// drawables, then the callback. draw.path must be set beforehand, as it is the key to the stored
// data.
void drawPath(DrawOverrideInstance& inst, const std::vector<Node*>& nodes, const MDagPath& camera,
              const ViewportCamera& cam, bool dirtyAll, LocatorDraw& draw) {
    MHWRender::MPxDrawOverride& ov = *inst.override;
    const MDagPath path = toDagPath(nodes);
    if ((ov.supportedDrawAPIs() & MHWRender::kOpenGLCoreProfile) == 0) {
        draw.problems.push_back(
            "the draw override does not support the viewport's draw API (OpenGL core profile)");
        return;
    }
    const MHWRender::MDrawContext context(cam.viewMatrix(), cam.projectionMatrix(), cam.originX, cam.originY,
                                          cam.width, cam.height, camera);
    draw.worldMatrix = ov.transform(path, camera);
    // Data is kept per path, so instances of one locator do not share it. Both names are
    // references, so assignments below update the stored state.
    MUserData*& data = inst.data[draw.path];
    bool& prepared = inst.prepared[draw.path];
    if (ov.hostIsAlwaysDirty() || !prepared || dirtyAll) {
        MUserData* fresh = ov.prepareForDraw(path, camera, context, data);
        // The override is given its old data and may return the same object to reuse it. The old
        // one is deleted only if a different one comes back, and only after the call that may
        // still read it.
        if (fresh != data) delete data;
        data = fresh;
        prepared = true;
        draw.prepared = true;
    }
    if (ov.hasUIDrawables()) {
        // Room for a typical override's calls, so that recording does not move them as it grows.
        constexpr std::size_t kExpectedCalls = 64;
        draw.calls.reserve(kExpectedCalls);
        draw.primitives.reserve(kExpectedCalls / 2);
        DrawRecording recording;
        recording.draw = &draw;
        MHWRender::MUIDrawManager manager(&recording);
        ov.addUIDrawables(path, manager, context, data);
        recording.finish();
    }
    if (ov.hostCallback()) {
        ov.hostCallback()(context, data);
        draw.callbackInvoked = true;
    }
    // Data meant for a single use goes after the last step that reads it. Clearing prepared makes
    // the next refresh call prepareForDraw again instead of drawing with null data.
    if (data && data->deleteAfterUse()) {
        delete data;
        data = nullptr;
        prepared = false;
    }
}

}  // namespace

// Returns the first draw with that node name, so for an instanced locator only its first path, or
// null if there is none. The pointer is valid as long as draws is not changed.
const LocatorDraw* ViewportFrame::find(const std::string& node) const {
    for (const auto& d : draws)
        if (d.node == node) return &d;
    return nullptr;
}

ViewportFrame refreshViewport(const ViewportCamera& camera, bool dirtyAll) {
    Host& host = Host::get();
    DrawOverrides& o = DrawOverrides::get();
    // Done before any drawing, so that overrides of deleted nodes, or of nodes taken out of the
    // scene, do not pile up.
    o.destroyIf([](const DrawOverrideInstance& i) {
        auto n = i.node.lock();
        return !n || !n->inScene;
    });
    ViewportFrame frame;
    frame.camera = camera;
    const MDagPath cam = cameraPath(camera);
    // Drawing may run user code that edits the scene: iterate over a snapshot.
    std::vector<std::shared_ptr<Node>> nodes = host.nodes;
    for (const auto& node : nodes) {
        if (!node->inScene || node->type->kind != MPxNode::kLocatorNode) continue;
        const DrawOverrideRegistration* reg = o.forClassification(node->type->classification);
        if (!reg) continue;
        // A copy, so that nothing below depends on the registry's entry while user code runs.
        const DrawOverrideRegistration regCopy = *reg;
        for (const auto& nodesOnPath : dagPaths(*node)) {
            if (!pathVisible(nodesOnPath)) continue;
            LocatorDraw draw;
            draw.node = node->name;
            draw.path = toDagPath(nodesOnPath).fullPathName().asChar();
            draw.classification = regCopy.classification;
            if (DrawOverrideInstance* inst = instanceFor(*node, regCopy, draw))
                drawPath(*inst, nodesOnPath, cam, camera, dirtyAll, draw);
            // Added even when the override could not be made or used, so that its problems reach
            // the caller.
            frame.draws.push_back(std::move(draw));
        }
    }
    return frame;
}

// Drops every override, so the next refresh creates and prepares them anew.
void resetViewport() {
    DrawOverrides::get().instances.clear();
}

size_t liveDrawOverrides() {
    return DrawOverrides::get().instances.size();
}

}  // namespace vorlanhost
