/*
 * Takes a plug-in library from a requested name to a running plug-in and back, and implements the
 * MFnPlugin calls the plug-in makes in between. loadPlugin finds and checks the library, creates
 * its PluginRecord and runs initializePlugin, which registers node types and commands through an
 * MFnPlugin attached to that record. The record's name is stamped on those registrations, and both
 * the in-use check and the cleanup search by it. Whatever holds plug-in code has to be gone before
 * dlclose, so unloading and a failed initialization share the same cleanup order.
 */
#include "session/Plugins.h"

// The host library must not define the plug-in version text itself.
#define MNoVersionString
#include <maya/MFnPlugin.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>

#include "scene/NodeRegistry.h"
#include "session/Host.h"
#include "session/Modules.h"
#include "session/PluginObjects.h"

namespace vorlanhost {

namespace {

typedef MStatus (*EntryPoint)(MObject);

// A directory with the library's name does not count. stat follows symbolic links, so a link to a
// regular file does.
bool fileExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Text with a slash is returned untouched even if no file is there; dlopen then reports the error.
// For "rig" the file sought is "rig.so", and the first folder in search order that has it wins.
std::string findLibrary(const std::string& path) {
    if (path.find('/') != std::string::npos) return path;
    const std::string file = path.find(".so") != std::string::npos ? path : path + ".so";
    for (const std::string& dir : plugInSearchFolders())
        if (fileExists(dir + "/" + file)) return dir + "/" + file;
    // Left to the dynamic loader's own search.
    return file;
}

// Gives the name a plug-in is recorded under: "/opt/p/rig.so" becomes "rig". The size test keeps a
// file called just ".so" from turning into an empty name.
std::string baseName(const std::string& path) {
    std::string b = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (b.size() > 3 && b.compare(b.size() - 3, 3, ".so") == 0) b.resize(b.size() - 3);
    return b;
}

// Removes what a plug-in still has registered; returns how many registrations were left.
int dropRegistrations(const std::string& plugin) {
    Host& host = Host::get();
    int left = 0;
    // erase returns the following element, so the iterator is advanced by hand only when nothing
    // was removed.
    for (auto it = host.commands.begin(); it != host.commands.end();)
        if (it->second.pluginName == plugin) {
            it = host.commands.erase(it);
            ++left;
        } else {
            ++it;
        }
    // The drop in size counts the removed types. Two commands and one node type left behind give a
    // result of 3.
    const size_t before = host.types.size();
    host.types.erase(
        std::remove_if(host.types.begin(), host.types.end(),
                       [&](const std::shared_ptr<NodeType>& t) { return t->pluginName == plugin; }),
        host.types.end());
    return left + static_cast<int>(before - host.types.size());
}

// Nodes kept alive outside the scene (undo records, handles in user code) must not call into a
// closed library: their implementations are destroyed now.
void releaseImplementations(const std::string& plugin) {
    // allNodes holds weak references; nodes that are already gone fail to lock and are skipped.
    // The node itself lives on, only its plug-in object is destroyed.
    Host& host = Host::get();
    for (auto& weak : host.allNodes)
        if (auto n = weak.lock())
            if (n->type->pluginName == plugin) n->user.reset();
}

}  // namespace

// Until the library has passed its checks the host holds no trace of it, so the early failures
// only close the handle. Once initializePlugin has been called, a failure must also take back what
// it registered.
MStatus loadPlugin(const std::string& request, std::string* nameOut, std::string* error) {
    Host& host = Host::get();
    const std::string path = findLibrary(request);
    const std::string name = baseName(path);
    // The name comes from the file alone, so "/a/rig.so" and "/b/rig.so" cannot be loaded at the
    // same time.
    if (host.findPlugin(name)) {
        if (error) *error = "plug-in '" + name + "' is already loaded";
        return MStatus::kFailure;
    }
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call in the middle of a session.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) *error = "cannot open '" + path + "': " + ::dlerror();
        return MStatus::kNotFound;
    }
    // The caller's message is a complete string before this body runs. That matters for the
    // version message, because `version` points into the library being closed.
    auto fail = [&](const std::string& why) {
        ::dlclose(handle);
        if (error) *error = why;
        return MStatus(MStatus::kFailure);
    };
    const char* version = static_cast<const char*>(::dlsym(handle, "MApiVersion"));
    if (!version) return fail("'" + path + "' is not a plug-in: it exports no MApiVersion");
    // Only the first four characters are compared. If MAYA_API_VERSION is 20240200, a library that
    // says "20240000" passes and one that says "20230000" is refused.
    const std::string hostMajor = std::to_string(MAYA_API_VERSION).substr(0, 4);
    if (std::string(version).substr(0, 4) != hostMajor)
        return fail("'" + name + "' was built for API " + version + ", this host is " +
                    std::to_string(MAYA_API_VERSION));
    auto init = reinterpret_cast<EntryPoint>(::dlsym(handle, "initializePlugin"));
    auto uninit = reinterpret_cast<EntryPoint>(::dlsym(handle, "uninitializePlugin"));
    if (!init || !uninit)
        return fail("'" + name + "' does not export initializePlugin and uninitializePlugin");

    // The record has to exist before initializePlugin runs: MFnPlugin reaches it through the
    // object passed in and takes the name for registrations from it.
    auto record = std::make_shared<PluginRecord>();
    record->name = name;
    record->path = path;
    record->handle = handle;
    host.plugins.push_back(record);
    const MStatus st = init(record->object());
    if (!st) {
        // Registrations go first, then node implementations, then draw and GPU objects, and the
        // library last, because destroying plug-in objects runs code that lives in it.
        const int left = dropRegistrations(name);
        if (left > 0)
            host.message(MessageKind::Warning, "loadPlugin: '" + name + "' failed to initialize and left " +
                                                   std::to_string(left) +
                                                   " registrations; they were removed.");
        releaseImplementations(name);
        releaseLibraryObjects(handle, name);
        host.plugins.erase(std::remove(host.plugins.begin(), host.plugins.end(), record), host.plugins.end());
        ::dlclose(handle);
        if (error) *error = "initializePlugin of '" + name + "' failed " + st.errorString().str();
        return st;
    }
    if (nameOut) *nameOut = name;
    return MStatus::kSuccess;
}

MStatus unloadPlugin(const std::string& name, std::string* error) {
    Host& host = Host::get();
    auto record = host.findPlugin(name);
    if (!record) {
        if (error) *error = "plug-in '" + name + "' is not loaded";
        return MStatus::kNotFound;
    }
    // Only nodes in the scene block an unload. Nodes kept by undo records are dealt with below, by
    // flushing the queues and by releaseImplementations.
    std::string users;
    for (const auto& n : host.nodes)
        if (n->type->pluginName == record->name) users += (users.empty() ? "" : ", ") + n->name;
    if (!users.empty()) {
        if (error) *error = "plug-in '" + record->name + "' is still in use by: " + users;
        return MStatus::kFailure;
    }
    // Flushed only after the in-use check, so a refused unload keeps the undo history. It has to
    // happen while the library is open, since destroying its commands calls into it.
    host.undoQueue.clear();
    host.redoQueue.clear();
    auto uninit = reinterpret_cast<EntryPoint>(::dlsym(record->handle, "uninitializePlugin"));
    const MStatus st = uninit(record->object());
    // Returning here leaves the library open and the record in place, along with the registrations
    // uninitializePlugin had not yet removed.
    if (!st) {
        if (error) *error = "uninitializePlugin of '" + record->name + "' failed " + st.errorString().str();
        return st;
    }
    const int left = dropRegistrations(record->name);
    if (left > 0)
        host.message(MessageKind::Warning, "unloadPlugin: '" + record->name + "' left " +
                                               std::to_string(left) + " registrations; they were removed.");
    releaseImplementations(record->name);
    releaseLibraryObjects(record->handle, record->name);
    // The local `record` still owns the entry after it leaves the list, so its handle can be read
    // for dlclose.
    host.plugins.erase(std::remove(host.plugins.begin(), host.plugins.end(), record), host.plugins.end());
    ::dlclose(record->handle);
    return MStatus::kSuccess;
}

}  // namespace vorlanhost

// --- MFnPlugin ------------------------------------------------------------------------------------

using vorlanhost::Host;
using vorlanhost::PluginRecord;

bool MFnPlugin::compatible(const MObject& o) const {
    return o.hasFn(MFn::kPlugin);
}

// If the object is not a plug-in, the status tells so and nothing is stored. The guards matter
// when a plug-in attaches again with default arguments, as is usual in uninitializePlugin: vendor,
// version and API text given earlier then survive.
MFnPlugin::MFnPlugin(MObject& object, const char* vendor, const char* version, const char* requiredApiVersion,
                     MStatus* rs) {
    const MStatus st = attach(object);
    VORLANHOST_SET_STATUS(rs, st);
    auto* p = vorlanhost::as<PluginRecord>(object_);
    if (!p) return;
    // "Unknown" is the default: it does not overwrite what the plug-in said at load.
    if (vendor && std::string(vendor) != "Unknown") p->vendor = vendor;
    if (version && std::string(version) != "Unknown") p->version = version;
    if (requiredApiVersion && std::string(requiredApiVersion) != "Any") p->apiVersion = requiredApiVersion;
}

// Fills a TypeSpec from the arguments and hands it to the node registry, whose status is returned
// unchanged. A missing creator is refused because no instance could be made; a null classification
// becomes an empty string.
MStatus MFnPlugin::registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creator,
                                MInitializeFunction init, MPxNode::Type type, const MString* classification) {
    auto* p = vorlanhost::as<PluginRecord>(object_);
    if (!p || !creator) return MStatus::kInvalidParameter;
    vorlanhost::TypeSpec typeSpec;
    typeSpec.name = typeName.str();
    typeSpec.id = typeId.id();
    typeSpec.kind = type;
    typeSpec.creator = creator;
    typeSpec.initialize = init;
    // Ties the type to its plug-in: dropRegistrations, releaseImplementations and the in-use check
    // in unloadPlugin compare this name.
    typeSpec.pluginName = p->name;
    typeSpec.classification = classification ? classification->str() : "";
    // The kind chooses the built-in parent type and the API type reported for the node. Only
    // locators are placed in the DAG, as shapes.
    switch (type) {
        case MPxNode::kDependNode:
            typeSpec.parent = "node";
            typeSpec.apiType = MFn::kPluginDependNode;
            break;
        case MPxNode::kDeformerNode:
            typeSpec.parent = "weightGeometryFilter";
            typeSpec.apiType = MFn::kPluginDeformerNode;
            break;
        case MPxNode::kGeometryFilter:
            typeSpec.parent = "geometryFilter";
            typeSpec.apiType = MFn::kGeometryFilt;
            break;
        case MPxNode::kLocatorNode:
            typeSpec.parent = "locator";
            typeSpec.apiType = MFn::kPluginLocatorNode;
            typeSpec.dag = typeSpec.shape = true;
            break;
        default:
            // Transforms, shapes and the other kinds need base classes this host does not have.
            return MStatus::kNotImplemented;
    }
    std::string error;
    return vorlanhost::registerNodeType(typeSpec, &error);
}

MStatus MFnPlugin::deregisterNode(const MTypeId& typeId) {
    auto* p = vorlanhost::as<PluginRecord>(object_);
    if (!p) return MStatus::kInvalidParameter;
    std::string error;
    return vorlanhost::deregisterNodeType(typeId.id(), p->name, &error);
}

// Command names are shared by all plug-ins. A second registration of a name fails and the first
// one stays in force.
MStatus MFnPlugin::registerCommand(const MString& name, MCreatorFunction creator,
                                   MCreateSyntaxFunction syntax) {
    auto* p = vorlanhost::as<PluginRecord>(object_);
    Host& host = Host::get();
    if (!p || !creator || name.length() == 0) return MStatus::kInvalidParameter;
    if (host.commands.count(name.str())) return MStatus::kFailure;
    host.commands[name.str()] = vorlanhost::CommandDef{name.str(), creator, syntax, p->name};
    return MStatus::kSuccess;
}

// Only stores the procedure names; none is run here. The two main names are required, while the
// batch ones may be empty. pluginUi in TestHost.cpp reads them back.
MStatus MFnPlugin::registerUI(const MString& creationProc, const MString& deletionProc,
                              const MString& creationBatchProc, const MString& deletionBatchProc) {
    auto* p = vorlanhost::as<PluginRecord>(object_);
    if (!p || creationProc.length() == 0 || deletionProc.length() == 0) return MStatus::kInvalidParameter;
    p->uiCreation = creationProc.str();
    p->uiDeletion = deletionProc.str();
    p->uiCreationBatch = creationBatchProc.str();
    p->uiDeletionBatch = deletionBatchProc.str();
    return MStatus::kSuccess;
}

// A command owned by another plug-in is answered like one that does not exist, so a plug-in can
// remove only its own.
MStatus MFnPlugin::deregisterCommand(const MString& name) {
    auto* p = vorlanhost::as<PluginRecord>(object_);
    Host& host = Host::get();
    const auto it = host.commands.find(name.str());
    if (!p || it == host.commands.end() || it->second.pluginName != p->name) return MStatus::kNotFound;
    host.commands.erase(it);
    return MStatus::kSuccess;
}

// Defines one getter per record field. Without a plug-in record it returns an empty string and
// reports kInvalidParameter.
#define PLUGIN_TEXT(Method, field)                                                     \
    MString MFnPlugin::Method(MStatus* rs) const {                                     \
        auto* p = vorlanhost::as<PluginRecord>(object_);                               \
        VORLANHOST_SET_STATUS(rs, p ? MStatus::kSuccess : MStatus::kInvalidParameter); \
        return p ? MString(p->field.c_str()) : MString();                              \
    }
PLUGIN_TEXT(name, name)
PLUGIN_TEXT(vendor, vendor)
PLUGIN_TEXT(version, version)
PLUGIN_TEXT(apiVersion, apiVersion)

MString MFnPlugin::loadPath(MStatus* rs) const {
    auto* p = vorlanhost::as<PluginRecord>(object_);
    VORLANHOST_SET_STATUS(rs, p ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (!p) return MString();
    // "/opt/p/rig.so" gives "/opt/p". A library left to the dynamic loader's search is recorded
    // without a folder, and then the answer is ".".
    const size_t slash = p->path.rfind('/');
    return MString(slash == std::string::npos ? "." : p->path.substr(0, slash).c_str());
}
