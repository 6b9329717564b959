// An RGBA colour of floats. The default colour is opaque black.
#pragma once

#include <maya/MApiNamespace.h>

class MColor {
public:
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    MColor() = default;
    MColor(float rr, float gg, float bb, float aa = 1.0f) : r(rr), g(gg), b(bb), a(aa) {}

#ifdef VORLAN_HOST_INTERNALS
    float operator[](unsigned int i) const {
        return i == 0 ? r : i == 1 ? g : i == 2 ? b : a;
    }
    float& operator[](unsigned int i) {
        return i == 0 ? r : i == 1 ? g : i == 2 ? b : a;
    }
    bool operator==(const MColor& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    bool operator!=(const MColor& o) const {
        return !(*this == o);
    }
#endif
};
