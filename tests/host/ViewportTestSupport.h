// Shared by the viewport tests: the test locator plug-in loaded around each test, its counters,
// and an independent pinhole projection to check pixel positions against.
#pragma once

#include <dlfcn.h>

#include <cmath>

#include <maya/MPoint.h>
#include <vorlanhost/Viewport.h>

#include "HostTestSupport.h"

namespace hosttest {

// A perspective camera at (0, 0, eyeZ) looking down -z with a vertical field of view, written out
// as the textbook pinhole: focal length in pixels = (height / 2) / tan(fov / 2).
struct Pinhole {
    double eyeZ = 10.0, fovDegrees = 45.0, width = 640.0, height = 480.0;
    void project(const MPoint& p, double& x, double& y) const {
        const double focal = (height * 0.5) / std::tan(fovDegrees * M_PI / 360.0);
        const double depth = eyeZ - p.z;
        x = width * 0.5 + focal * p.x / depth;
        y = height * 0.5 + focal * p.y / depth;
    }
};

class LocatorHostTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ok(std::string("loadPlugin \"") + VORLAN_TEST_LOCATOR_PLUGIN + "\"");
    }
    void TearDown() override {
        vorlanhost::newScene();
        vorlanhost::resetViewport();
        vorlanhost::run("unloadPlugin hostTestLocator");
    }
    // A counter exported by the loaded plug-in.
    static int counter(const char* name) {
        void* lib = ::dlopen(VORLAN_TEST_LOCATOR_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        if (!lib) return -1;
        auto fn = reinterpret_cast<int (*)()>(::dlsym(lib, name));
        const int value = fn ? fn() : -1;
        ::dlclose(lib);
        return value;
    }
};

}  // namespace hosttest
