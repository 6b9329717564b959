// MDrawRegistry, MPxDrawOverride's defaults and MUserData.
#include <maya/MDrawRegistry.h>

#include <dlfcn.h>

#include <algorithm>

#include "viewport/DrawOverrides.h"

namespace vorlanhost {

DrawOverrides& DrawOverrides::get() {
    // Never destroyed, like the host: plug-in libraries may be closed by then.
    static DrawOverrides* overrides = new DrawOverrides();
    return *overrides;
}

DrawOverrideInstance::~DrawOverrideInstance() {
    // User data first: it may refer to what its override holds.
    for (auto& d : data) delete d.second;
    override.reset();
}

// Splits the classification at colons and returns the newest registration that matches any entry;
// the order of the entries does not matter. For "a:b", with a registered as serial 3 and b as
// serial 7, the result is b. The pointer refers into registrations, so it must not be kept while
// that list changes.
const DrawOverrideRegistration* DrawOverrides::forClassification(
    const std::string& nodeClassification) const {
    size_t start = 0;
    const DrawOverrideRegistration* best = nullptr;
    // start may equal the size after a trailing colon. substr() then gives an empty entry, which
    // the loop below skips.
    while (start <= nodeClassification.size()) {
        const size_t colon = nodeClassification.find(':', start);
        const std::string entry =
            nodeClassification.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        for (const auto& r : registrations)
            if (!entry.empty() && r.classification == entry && (!best || r.serial > best->serial)) best = &r;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return best;
}

// The load address of the module containing the address serves as its identity. A failed lookup
// gives null.
const void* libraryOf(const void* address) {
    Dl_info info;
    if (!address || ::dladdr(address, &info) == 0) return nullptr;
    return info.dli_fbase;
}

int releaseLibraryDrawOverrides(const void* library) {
    // Registrations whose library could not be found hold null, so a null argument must not get as
    // far as the comparison.
    if (!library) return 0;
    DrawOverrides& o = DrawOverrides::get();
    // Instances go before their registrations, and the call has to come before the library is
    // unloaded, since their destructors may be code inside it.
    o.destroyIf([&](const DrawOverrideInstance& i) { return i.library == library; });
    const size_t before = o.registrations.size();
    o.registrations.erase(
        std::remove_if(o.registrations.begin(), o.registrations.end(),
                       [&](const DrawOverrideRegistration& r) { return r.library == library; }),
        o.registrations.end());
    // Counts the registrations removed, not the instances destroyed.
    return static_cast<int>(before - o.registrations.size());
}

}  // namespace vorlanhost

MUserData::~MUserData() = default;

namespace MHWRender {

using vorlanhost::DrawOverrides;

MStatus MDrawRegistry::registerDrawOverrideCreator(const MString& drawClassification,
                                                   const MString& registrantId, DrawOverrideCreator creator) {
    const std::string classification = drawClassification.asChar(), registrant = registrantId.asChar();
    // rfind() with position 0 is a prefix test: "drawdb/geometry/x" passes, "x/drawdb/geometry"
    // does not.
    if (classification.rfind("drawdb/geometry", 0) != 0 || registrant.empty() || !creator)
        return MStatus::kInvalidParameter;
    DrawOverrides& o = DrawOverrides::get();
    // The pair of classification and registrant must be unique. Another registrant may use the
    // same classification, and forClassification() then prefers the later one.
    for (const auto& r : o.registrations)
        if (r.classification == classification && r.registrant == registrant)
            return MStatus::kInvalidParameter;
    vorlanhost::DrawOverrideRegistration r;
    r.classification = classification;
    r.registrant = registrant;
    r.creator = creator;
    // The creator's address ties the registration to its library, so releaseLibraryDrawOverrides()
    // can find it.
    r.library = vorlanhost::libraryOf(reinterpret_cast<const void*>(creator));
    // Serials grow with each registration; they rank matches and link instances to their
    // registration.
    r.serial = o.nextSerial++;
    o.registrations.push_back(r);
    return MStatus::kSuccess;
}

MStatus MDrawRegistry::deregisterDrawOverrideCreator(const MString& drawClassification,
                                                     const MString& registrantId) {
    DrawOverrides& o = DrawOverrides::get();
    for (auto it = o.registrations.begin(); it != o.registrations.end(); ++it)
        if (it->classification == drawClassification.asChar() && it->registrant == registrantId.asChar()) {
            // Copied first because erasing invalidates the iterator. The instances made from this
            // registration are destroyed before it goes.
            const unsigned long serial = it->serial;
            o.destroyIf([&](const vorlanhost::DrawOverrideInstance& i) { return i.registration == serial; });
            o.registrations.erase(it);
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}

MPxDrawOverride::MPxDrawOverride(const MObject& obj, GeometryDrawOverrideCb callback, bool isAlwaysDirty)
    : object_(obj), callback_(callback), alwaysDirty_(isAlwaysDirty) {}
MPxDrawOverride::~MPxDrawOverride() = default;

DrawAPI MPxDrawOverride::supportedDrawAPIs() const {
    return kAllDevices;
}
bool MPxDrawOverride::hasUIDrawables() const {
    return false;
}
MMatrix MPxDrawOverride::transform(const MDagPath& objPath, const MDagPath&) const {
    return objPath.inclusiveMatrix();
}
// The default box is empty and isBounded() is false, so an override that reports bounds has to
// supply its own box.
MBoundingBox MPxDrawOverride::boundingBox(const MDagPath&, const MDagPath&) const {
    return MBoundingBox();
}
bool MPxDrawOverride::isBounded(const MDagPath&, const MDagPath&) const {
    return false;
}
void MPxDrawOverride::addUIDrawables(const MDagPath&, MUIDrawManager&, const MFrameContext&,
                                     const MUserData*) {}
bool MPxDrawOverride::disableInternalBoundingBoxDraw() const {
    return false;
}
bool MPxDrawOverride::excludedFromPostEffects() const {
    return false;
}
bool MPxDrawOverride::isTransparent() const {
    return false;
}

}  // namespace MHWRender
