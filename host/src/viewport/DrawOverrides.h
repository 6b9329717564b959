// The viewport's registry of draw override creators and the overrides it created, one per drawn
// locator, with the user data of each of the locator's DAG paths.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <maya/MDrawRegistry.h>
#include <maya/MPxDrawOverride.h>

#include "scene/Node.h"

namespace vorlanhost {

struct DrawOverrideRegistration {
    std::string classification, registrant;
    MHWRender::MDrawRegistry::DrawOverrideCreator creator = nullptr;
    const void* library = nullptr;  // load address of the library holding the creator
    unsigned long serial = 0;       // tells a re-registration from the one an override came from
};

struct DrawOverrideInstance {
    std::weak_ptr<Node> node;
    unsigned long registration = 0;
    const void* library = nullptr;
    std::unique_ptr<MHWRender::MPxDrawOverride> override;
    std::map<std::string, MUserData*> data;  // by full path name; null until prepared
    std::map<std::string, bool> prepared;
    ~DrawOverrideInstance();
};

struct DrawOverrides {
    static DrawOverrides& get();
    std::vector<DrawOverrideRegistration> registrations;
    std::vector<std::unique_ptr<DrawOverrideInstance>> instances;
    unsigned long nextSerial = 1;

    // The registration drawing a node type's classification, or null.
    const DrawOverrideRegistration* forClassification(const std::string& nodeClassification) const;
    // Destroys the instances for which drop is true.
    template <class Pred>
    void destroyIf(Pred drop) {
        std::vector<std::unique_ptr<DrawOverrideInstance>> keep;
        for (auto& i : instances)
            if (!drop(*i)) keep.push_back(std::move(i));
        instances.swap(keep);
    }
};

// Load address of the shared library that holds a code address (null if unknown).
const void* libraryOf(const void* address);

// Destroys the overrides and registrations whose creators live in the library loaded at
// `library`; returns how many registrations were left behind.
int releaseLibraryDrawOverrides(const void* library);

}  // namespace vorlanhost
