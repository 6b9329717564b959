// The library's entry points. Loading registers every node type and command of the plug-in,
// all or nothing: a failed registration shows its message, undoes the registrations before it in
// reverse order, and returns its status so the host refuses the plug-in. The deformer's GPU
// override comes last and only warns when it cannot be registered: the CPU deformer works
// without it. Unloading takes the GPU override back first (when it was registered), then
// deregisters in reverse order, stopping at the first failure.
#include <cstddef>

#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MGPUDeformerRegistry.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include "plugin/PluginIdentity.h"
#include "plugin/VorlanBindCommand.h"
#include "plugin/VorlanDebugCommand.h"
#include "plugin/VorlanDebugDrawOverride.h"
#include "plugin/VorlanDebugLocator.h"
#include "plugin/VorlanDeformer.h"
#include "plugin/VorlanGPUDeformer.h"
#include "plugin/VorlanProxyCommand.h"

// A data block for the host's plug-in loader, which no code of ours reads: who we are, which
// version and which build, zero-padded to its fixed size.
extern "C" __attribute__((visibility("default"))) const char ADSK_PLUGIN_SIGNATURE[128] =
    "vorlan " VORLAN_VERSION " (" VORLAN_BUILD_ID ")";

namespace vorlan {
namespace {

// One registration and the call that takes it back.
struct Registration {
    MStatus (*add)(MFnPlugin&);
    MStatus (*remove)(MFnPlugin&);
    const char* failure;  // shown when `add` fails
};

MStatus addDeformer(MFnPlugin& plugin) {
    return plugin.registerNode(VorlanDeformer::kTypeName, VorlanDeformer::kTypeId, VorlanDeformer::creator,
                               VorlanDeformer::initialize, MPxNode::kDeformerNode);
}
MStatus removeDeformer(MFnPlugin& plugin) {
    return plugin.deregisterNode(VorlanDeformer::kTypeId);
}

MStatus addDebugLocator(MFnPlugin& plugin) {
    return plugin.registerNode(VorlanDebugLocator::kTypeName, VorlanDebugLocator::kTypeId,
                               VorlanDebugLocator::creator, VorlanDebugLocator::initialize,
                               MPxNode::kLocatorNode, &VorlanDebugLocator::kDrawClassification);
}
MStatus removeDebugLocator(MFnPlugin& plugin) {
    return plugin.deregisterNode(VorlanDebugLocator::kTypeId);
}

MStatus addDebugDrawOverride(MFnPlugin& /*plugin*/) {
    return MHWRender::MDrawRegistry::registerDrawOverrideCreator(VorlanDebugLocator::kDrawClassification,
                                                                 VorlanDebugLocator::kDrawRegistrantId,
                                                                 createDebugDrawOverride);
}
MStatus removeDebugDrawOverride(MFnPlugin& /*plugin*/) {
    return MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(VorlanDebugLocator::kDrawClassification,
                                                                   VorlanDebugLocator::kDrawRegistrantId);
}

MStatus addDebugCommand(MFnPlugin& plugin) {
    return plugin.registerCommand(VorlanDebugCommand::kCommandName, VorlanDebugCommand::creator,
                                  VorlanDebugCommand::newSyntax);
}
MStatus removeDebugCommand(MFnPlugin& plugin) {
    return plugin.deregisterCommand(VorlanDebugCommand::kCommandName);
}

// In load order; unloading walks it backwards.
constexpr Registration kRegistrations[] = {
    {addDeformer, removeDeformer,
     "vorlan: failed to register vorlan node. Another vorlan plugin build may already be loaded."},
    {[](MFnPlugin& plugin) {
         return plugin.registerCommand(VorlanBindCommand::kCommandName, VorlanBindCommand::creator,
                                       VorlanBindCommand::newSyntax);
     },
     [](MFnPlugin& plugin) { return plugin.deregisterCommand(VorlanBindCommand::kCommandName); },
     "vorlan: failed to register vorlanBind command. Another vorlan plugin build may already be loaded."},
    {[](MFnPlugin& plugin) {
         return plugin.registerCommand(VorlanProxyCommand::kCommandName, VorlanProxyCommand::creator,
                                       VorlanProxyCommand::newSyntax);
     },
     [](MFnPlugin& plugin) { return plugin.deregisterCommand(VorlanProxyCommand::kCommandName); },
     "vorlan: failed to register vorlanCreateProxy command. Another vorlan plugin build may already be "
     "loaded."},
    {addDebugLocator, removeDebugLocator,
     "vorlan: failed to register vorlanDebugLocator node. Another vorlan plugin build may already be "
     "loaded."},
    {addDebugDrawOverride, removeDebugDrawOverride,
     "vorlan: failed to register vorlanDebugLocator draw override."},
    {addDebugCommand, removeDebugCommand,
     "vorlan: failed to register vorlanDebugDraw command. Another vorlan plugin build may already be "
     "loaded."},
};
constexpr std::size_t kRegistrationCount = sizeof(kRegistrations) / sizeof(kRegistrations[0]);

// The painted per-vertex lists, made paintable for the host's paint tool. Their results do not
// matter: painting is a convenience, the deformer works without it.
constexpr const char* kPaintableCommands[] = {
    "makePaintable -attrType multiFloat -sm deformer vorlan spacingWeights",
    "makePaintable -attrType multiFloat -sm deformer vorlan collisionWeights",
    "makePaintable -attrType multiFloat -sm deformer vorlan spacingBias",
};

// Whether the GPU override is registered, so that unloading takes back only what loading
// registered. Process-wide, as the registration it records.
bool gpuOverrideRegistered = false;

void registerGpuOverride() {
    if (!MGPUDeformerRegistry::registerGPUDeformerCreator(
            VorlanDeformer::kTypeName, VorlanGPUDeformer::kRegistrantId, &vorlanGPUDeformerInfo())) {
        MGlobal::displayWarning("vorlan: GPU deformer registration failed; CPU deformer is still available.");
        return;
    }
    gpuOverrideRegistered = true;
    // A changed bind text makes the host check the node's values again before the GPU runs it.
    if (!MGPUDeformerRegistry::addConditionalAttribute(
            VorlanDeformer::kTypeName, VorlanGPUDeformer::kRegistrantId, VorlanDeformer::bindData))
        MGlobal::displayWarning("vorlan: failed to add a GPU conditional attribute.");
}

MStatus deregisterGpuOverride() {
    if (!gpuOverrideRegistered) return MStatus::kSuccess;
    const MStatus status = MGPUDeformerRegistry::deregisterGPUDeformerCreator(
        VorlanDeformer::kTypeName, VorlanGPUDeformer::kRegistrantId);
    if (!status) return status;
    gpuOverrideRegistered = false;
    return status;
}

}  // namespace
}  // namespace vorlan

PLUGIN_EXPORT MStatus initializePlugin(MObject object) {
    using namespace vorlan;
    MFnPlugin plugin(object, kPluginVendor, VORLAN_VERSION, "Any");
    for (std::size_t i = 0; i < kRegistrationCount; ++i) {
        const MStatus status = kRegistrations[i].add(plugin);
        if (status) continue;
        MGlobal::displayError(kRegistrations[i].failure);
        for (std::size_t j = i; j-- > 0;) kRegistrations[j].remove(plugin);
        return status;
    }
    for (const char* command : kPaintableCommands) MGlobal::executeCommand(command, false, false);
    // The menu's procedures come with the module's scripts; without them the commands still work.
    if (!plugin.registerUI("vorlanCreateMenu", "vorlanDeleteMenu"))
        MGlobal::displayWarning(
            "vorlan: the vorlan menu could not be registered; the commands work without it.");
    registerGpuOverride();
    return MStatus::kSuccess;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject object) {
    using namespace vorlan;
    MFnPlugin plugin(object, "Unknown", "Unknown", "Any");
    MStatus status = deregisterGpuOverride();
    if (!status) {
        status.pAPIerror(__FILE__, __LINE__);
        return status;
    }
    for (std::size_t i = kRegistrationCount; i-- > 0;) {
        status = kRegistrations[i].remove(plugin);
        if (!status) {
            status.pAPIerror(__FILE__, __LINE__);
            return status;
        }
    }
    return status;
}
