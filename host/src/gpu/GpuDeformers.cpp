// GPU deformer registry and evaluation.
#include "gpu/GpuDeformers.h"

#include <maya/MOpenCLInfo.h>

#include <algorithm>

#include "gpu/OpenCLEnvironment.h"
#include "scene/Evaluation.h"
#include "session/Host.h"
#include "viewport/DrawOverrides.h"

namespace vorlanhost {

namespace {

// Runs plug-in GPU deformers in place of a node's CPU deform, and keeps the registry that says
// which plug-in overrides which node type. A plug-in registers an info object under a node class
// and registrant; evaluateOnGpu picks the newest registration for the node's type, validates the
// node, uploads the inputs, runs the deformer and reads the positions back. The registrations, the
// per-node states and the on/off switch live in the GpuDeformers singleton. A registration's
// serial ties each state to it, so registering anew or deregistering discards deformers made by
// the old one.
thread_local const GpuDeformInputs* runningInputs = nullptr;

// Library of a polymorphic plug-in object: where its vtable lives (the object itself may be on
// the heap).
const void* libraryOfObject(const void* object) {
    // The first word of the object is read as its vtable pointer, so this works only for objects
    // of polymorphic classes. Null gives null.
    return object ? libraryOf(*static_cast<const void* const*>(object)) : nullptr;
}

// Joins with single spaces and adds no separator for an empty list, so callers can test the result
// with empty() to see whether a reason was given.
std::string joined(const MStringArray& messages) {
    std::string out;
    for (unsigned int i = 0; i < messages.length(); ++i) out += (out.empty() ? "" : " ") + messages[i].str();
    return out;
}

// Uploads floats into a buffer on the default queue, blocking (the host's copy is temporary).
cl_int upload(MOpenCLBuffer& buffer, const float* data, size_t count) {
    // The blocking flag is what lets callers pass stack arrays such as the matrices in
    // evaluateOnGpu: the data has been copied when the call returns.
    return buffer.uploadDataToGPU(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), CL_TRUE, 0,
                                  count * sizeof(float), const_cast<float*>(data), 0, nullptr);
}

// Narrows to float and lays the matrix out row by row, so m[3][0], the start of the fourth row,
// lands in out[12].
void matrixFloats(const MMatrix& m, float out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * r + c] = static_cast<float>(m[r][c]);
}

// The numeric and string value of a top-level attribute of the node, as bytes.
std::string valueSnapshot(Node& node, const AttrDef* attr) {
    // A missing attribute or value still contributes a mark, so an attribute that appears or
    // disappears changes the combined snapshot.
    if (!attr || !node.hasAttr(attr)) return "-";
    const Value* v = evaluate(node, pathOf(attr), nullptr);
    if (!v) return "-";
    // The numeric part is compared as raw bytes, not as numbers, and the closing zero byte marks
    // where this attribute's string ends.
    return std::string(reinterpret_cast<const char*>(&v->num), sizeof v->num) + v->str.asChar() + '\0';
}

// Records the reason in the node's state, where gpuStatus reads it, and returns the outcome so
// that callers can leave in one statement. The deformer and the cached validation results stay, so
// the next evaluation can try again.
GpuOutcome fallback(GpuNodeState& s, const std::string& reason) {
    s.status.evaluated = false;
    s.status.passThrough = false;
    s.status.fallbackReason = reason;
    return GpuOutcome::Fallback;
}

}  // namespace

GpuDeformers& GpuDeformers::get() {
    // Never destroyed, like the host.
    static GpuDeformers* g = new GpuDeformers();
    return *g;
}

// The deformer gets terminate() before it is deleted. evaluateOnGpu does the same by hand when it
// reuses a state, and its reset leaves the pointer null, so terminate() is not called twice.
GpuNodeState::~GpuNodeState() {
    if (deformer) deformer->terminate();
    deformer.reset();
}

// Several registrants may override one class; the highest serial wins. With serials 3 and 5 for a
// class, 5 is used, and once that is deregistered 3 takes over. The pointer leads into the
// registrations list, so adding or removing an entry can invalidate it.
const GpuRegistration* GpuDeformers::forType(const std::string& typeName) const {
    const GpuRegistration* best = nullptr;
    for (const auto& r : registrations)
        if (r.nodeClass == typeName && (!best || r.serial > best->serial)) best = &r;
    return best;
}

// Finds the node's state or makes an empty one. States are held by unique_ptr, so the returned
// reference survives growth of the list, and they refer to their node weakly, so a state does not
// keep a deleted node alive.
GpuNodeState& GpuDeformers::stateFor(Node& node) {
    for (auto& s : states)
        if (s->node.lock().get() == &node) return *s;
    auto s = std::make_unique<GpuNodeState>();
    s->node = std::static_pointer_cast<Node>(node.shared_from_this());
    states.push_back(std::move(s));
    return *states.back();
}

// Non-null only while a deformer's evaluate call is running; the inputs belong to the caller of
// evaluateOnGpu and must not be kept.
const GpuDeformInputs* currentGpuInputs() {
    return runningInputs;
}

// NotOverridden means that the switch is off or the type has no registration, and leaves the
// node's status untouched. Later exits record a status: Fallback with its reason, or Evaluated or
// PassThrough with output filled. The checks run from cheap to costly, so a refused node causes no
// upload.
GpuOutcome evaluateOnGpu(Node& node, MDataBlock& block, const MEvaluationNode& evaluationNode,
                         const MPlug& outputPlug, const MPlugArray& inputPlugs, const GpuDeformInputs& inputs,
                         std::vector<float>& output) {
    GpuDeformers& g = GpuDeformers::get();
    if (!g.enabled) return GpuOutcome::NotOverridden;
    // States of deleted nodes, and of nodes taken out of the scene, go first; a node that comes
    // back is validated again and gets a new deformer.
    g.destroyIf([](const GpuNodeState& x) {
        auto n = x.node.lock();
        return !n || !n->inScene;
    });
    const GpuRegistration* reg = g.forType(node.type->name);
    if (!reg) return GpuOutcome::NotOverridden;
    GpuNodeState& s = g.stateFor(node);
    // The host hands deformers to their GPU overrides only under its parallel evaluation
    // manager; the plain dependency graph always runs the CPU deform.
    if (!Host::get().parallelEvaluation)
        return fallback(s, "GPU overrides run only under the parallel evaluation manager.");
    // A serial is not reused, so a mismatch also catches a type that was deregistered and
    // registered again between two evaluations.
    if (s.registration != reg->serial) {
        // First evaluation, or the type was registered anew: start over.
        if (s.deformer) s.deformer->terminate();
        s.deformer.reset();
        s.registration = reg->serial;
        s.library = reg->library;
        s.graphChecked = s.valuesChecked = false;
    }
    // Graph validation runs once per state and registration, and a refusal is remembered too: it
    // holds until the state is dropped or the serial changes.
    if (!s.graphChecked) {
        MStringArray messages;
        s.graphOk = reg->info->validateNodeInGraph(block, evaluationNode, outputPlug, &messages);
        s.graphMessages = joined(messages);
        s.graphChecked = true;
    }
    // A conditional attribute counts as modified when the evaluation node reports it, or when
    // its value differs from the one the last value validation saw.
    std::string conditionalValues;
    bool conditionalChanged = false;
    for (const MObject& a : reg->conditional) {
        conditionalChanged = conditionalChanged || evaluationNode.dirtyPlugExists(a);
        // The snapshot is taken for every attribute, even after a change is found, because the
        // whole string is stored for the next comparison.
        conditionalValues += valueSnapshot(node, as<AttrDef>(a));
    }
    conditionalChanged = conditionalChanged || conditionalValues != s.conditionalValues;
    s.conditionalValues = conditionalValues;
    // With no conditional attributes both snapshots are empty, so value validation runs once and
    // its answer is kept.
    if (!s.valuesChecked || conditionalChanged) {
        MStringArray messages;
        s.valuesOk = reg->info->validateNodeValues(block, evaluationNode, outputPlug, &messages);
        s.valueMessages = joined(messages);
        s.valuesChecked = true;
    }
    if (!s.graphOk || !s.valuesOk) {
        // When both validations refuse, the graph's reason is reported. A message "no weights"
        // gives "graph validation refused the node: no weights"; without messages the text ends in
        // a full stop.
        const std::string& why = !s.graphOk ? s.graphMessages : s.valueMessages;
        return fallback(s, std::string(!s.graphOk ? "graph" : "value") + " validation refused the node" +
                               (why.empty() ? "." : ": " + why));
    }
    if (!MOpenCLInfo::getOpenCLContext()) return fallback(s, "no OpenCL device.");
    if (!s.deformer) {
        // The deformer is made on first need and kept for later evaluations. If the registration
        // returns null, the state stays without one and the next evaluation asks again.
        s.deformer.reset(reg->info->createGPUDeformer());
        if (!s.deformer) return fallback(s, "the registration made no GPU deformer.");
    }

    // Positions are packed x, y, z, so 12 floats are 4 vertices. The position buffer is described
    // as vertices of three floats each, the matrices as 16 single floats.
    const size_t vertices = inputs.positions.size() / 3;
    MGPUDeformerData inputData, outputData;
    float m[16], inv[16];
    matrixFloats(inputs.geometryMatrix, m);
    matrixFloats(inputs.geometryMatrix.inverse(), inv);
    if (upload(s.positions, inputs.positions.data(), inputs.positions.size()) != CL_SUCCESS ||
        upload(s.geometryMatrix, m, 16) != CL_SUCCESS ||
        upload(s.inverseGeometryMatrix, inv, 16) != CL_SUCCESS)
        return fallback(s, "uploading the input to the device failed.");
    inputData.setBuffer(MGPUDeformerBuffer(MPxGPUDeformer::sPositionsName(), s.positions.buffer(),
                                           s.positions.bufferReadyEvent(),
                                           static_cast<unsigned int>(vertices), 3 * sizeof(float), true));
    inputData.setBuffer(MGPUDeformerBuffer(MPxGPUDeformer::sGeometryMatrixName(), s.geometryMatrix.buffer(),
                                           s.geometryMatrix.bufferReadyEvent(), 16, sizeof(float), true));
    inputData.setBuffer(
        MGPUDeformerBuffer(MPxGPUDeformer::sInverseGeometryMatrixName(), s.inverseGeometryMatrix.buffer(),
                           s.inverseGeometryMatrix.bufferReadyEvent(), 16, sizeof(float), true));

    runningInputs = &inputs;
    // From here on the override has heard of every modification so far.
    node.gpuModified.clear();
    MPxGPUDeformer::DeformerStatus st =
        s.deformer->evaluate(block, evaluationNode, outputPlug, inputPlugs, inputData, outputData);
    // This host evaluates on its one command thread, which is the main thread: a retry runs
    // right away, once.
    if (st == MPxGPUDeformer::kDeformerRetryMainThread) {
        // The retry starts with empty output data, so nothing the first attempt set can pass for
        // its result.
        outputData = MGPUDeformerData();
        st = s.deformer->evaluate(block, evaluationNode, outputPlug, inputPlugs, inputData, outputData);
    }
    runningInputs = nullptr;

    switch (st) {
        case MPxGPUDeformer::kDeformerSuccess: {
            const MGPUDeformerBuffer out = outputData.getBuffer(MPxGPUDeformer::sPositionsName());
            // The read below takes three floats per input vertex, so a buffer with another vertex
            // count is refused before anything is read.
            if (!out.isValid() || out.elementCount() != vertices)
                return fallback(s, "evaluate succeeded without output positions for every vertex.");
            output.assign(inputs.positions.size(), 0.0f);
            const MAutoCLEvent ready = out.bufferReadyEvent();
            // The read waits for the deformer's event, if it gave one, and blocks until output is
            // filled, so the caller can use the positions at once.
            const cl_int err =
                clEnqueueReadBuffer(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), out.buffer().get(),
                                    CL_TRUE, 0, output.size() * sizeof(float), output.data(),
                                    ready.isNull() ? 0 : 1, ready.getReadOnlyRef(), nullptr);
            if (err != CL_SUCCESS) {
                MOpenCLInfo::checkCLErrorStatus(err);
                return fallback(
                    s, std::string("reading the output positions failed (") + clStatusName(err) + ").");
            }
            s.status = GpuNodeStatus{true, false, ""};
            return GpuOutcome::Evaluated;
        }
        case MPxGPUDeformer::kDeformerPassThrough:
            // The deformer left the points alone, so the input is the result; it counts as
            // evaluated, with the pass-through mark set.
            output = inputs.positions;
            s.status = GpuNodeStatus{true, true, ""};
            return GpuOutcome::PassThrough;
        case MPxGPUDeformer::kDeformerRetryMainThread:
            return fallback(s, "evaluate asked for the main thread twice.");
        default:
            return fallback(s, "evaluate failed.");
    }
}

int releaseLibraryGpuDeformers(const void* library) {
    if (!library) return 0;
    GpuDeformers& g = GpuDeformers::get();
    // Deformers go before their registrations. Their terminate() is the plug-in's code, so this
    // has to run while the library is still loaded.
    g.destroyIf([&](const GpuNodeState& s) { return s.library == library; });
    const size_t before = g.registrations.size();
    g.registrations.erase(std::remove_if(g.registrations.begin(), g.registrations.end(),
                                         [&](const GpuRegistration& r) { return r.library == library; }),
                          g.registrations.end());
    // Counts the registrations removed, not the deformers destroyed.
    return static_cast<int>(before - g.registrations.size());
}

void setGpuEvaluation(bool on) {
    GpuDeformers& g = GpuDeformers::get();
    if (g.enabled == on) return;
    g.enabled = on;
    // Clearing the states terminates every deformer and forgets the validation results, so
    // switching on again starts from new validation.
    if (!on) g.states.clear();
    // Every deformer's output evaluates again in the new mode.
    const AttrDef* output = as<AttrDef>(MPxGeometryFilter::outputGeom);
    for (const auto& n : Host::get().nodes)
        if (output && n->inScene && n->hasAttr(output)) dirtyPlug(*n, pathOf(output));
}

bool gpuEvaluation() {
    return GpuDeformers::get().enabled;
}

// Gives the status of the last evaluation that recorded one. A node without a state, for example
// after GPU evaluation was switched off, gets a default status.
GpuNodeStatus gpuStatus(const std::string& name) {
    for (const auto& s : GpuDeformers::get().states)
        if (auto n = s->node.lock())
            if (n->name == name) return s->status;
    return GpuNodeStatus();
}

void setGpuRegistrationFails(bool on) {
    GpuDeformers::get().registrationFails = on;
}

size_t liveGpuDeformers() {
    size_t n = 0;
    for (const auto& s : GpuDeformers::get().states) n += s->deformer ? 1 : 0;
    return n;
}

}  // namespace vorlanhost

// --- MGPUDeformerRegistry -------------------------------------------------------------------------

using vorlanhost::GpuDeformers;

const MObject MGPUDeformerRegistrationInfo::outputMeshAttribute() {
    auto type = vorlanhost::Host::get().findType("geometryFilter");
    const vorlanhost::AttrDef* a = nullptr;
    if (type)
        for (const auto& x : type->attributes)
            if (x->longName == "outputGeometry") a = x.get();
    return a ? const_cast<vorlanhost::AttrDef*>(a)->object() : MObject();
}

// Looks one level down, among the children of the type's attributes, whereas outputMeshAttribute
// searches the top level. Both return a null object when nothing matches.
const MObject MGPUDeformerRegistrationInfo::inputMeshAttribute() {
    auto type = vorlanhost::Host::get().findType("geometryFilter");
    if (type)
        for (const auto& x : type->attributes)
            for (const auto& c : x->children)
                if (c->longName == "inputGeometry") return c->object();
    return MObject();
}

// The pair of class and registrant must be unique, but different registrants may share a class.
// The info pointer is stored and called during later evaluations, so it must stay valid until the
// registration is removed.
MStatus MGPUDeformerRegistry::registerGPUDeformerCreator(const MString& nodeClassName,
                                                         const MString& registrantId,
                                                         MGPUDeformerRegistrationInfo* info) {
    if (nodeClassName.length() == 0 || registrantId.length() == 0 || !info) return MStatus::kInvalidParameter;
    GpuDeformers& g = GpuDeformers::get();
    if (g.registrationFails) return MStatus::kFailure;
    for (const auto& r : g.registrations)
        if (r.nodeClass == nodeClassName.asChar() && r.registrant == registrantId.asChar())
            return MStatus::kFailure;
    vorlanhost::GpuRegistration r;
    r.nodeClass = nodeClassName.asChar();
    r.registrant = registrantId.asChar();
    r.info = info;
    r.library = vorlanhost::libraryOfObject(info);
    r.serial = g.nextSerial++;
    g.registrations.push_back(r);
    return MStatus::kSuccess;
}

MStatus MGPUDeformerRegistry::deregisterGPUDeformerCreator(const MString& nodeClassName,
                                                           const MString& registrantId) {
    GpuDeformers& g = GpuDeformers::get();
    for (auto it = g.registrations.begin(); it != g.registrations.end(); ++it)
        if (it->nodeClass == nodeClassName.asChar() && it->registrant == registrantId.asChar()) {
            const unsigned long serial = it->serial;
            // Matching by serial spares the states that belong to another registrant of the same
            // class.
            g.destroyIf([&](const vorlanhost::GpuNodeState& s) { return s.registration == serial; });
            g.registrations.erase(it);
            return MStatus::kSuccess;
        }
    return MStatus::kNotFound;
}

MStatus MGPUDeformerRegistry::addConditionalAttribute(const MString& nodeClassName,
                                                      const MString& registrantId,
                                                      const MObject& conditionalAttribute) {
    if (conditionalAttribute.isNull()) return MStatus::kInvalidParameter;
    for (auto& r : GpuDeformers::get().registrations)
        if (r.nodeClass == nodeClassName.asChar() && r.registrant == registrantId.asChar()) {
            // An attribute added after a node was validated lengthens that node's next snapshot,
            // which makes its values be validated again.
            r.conditional.push_back(conditionalAttribute);
            return MStatus::kSuccess;
        }
    return MStatus::kNotFound;
}
