// The draw manager's recording: the locator's record it writes into and the open drawable's
// state machine.
#pragma once

#include <string>

#include <vorlanhost/Viewport.h>

namespace vorlanhost {

struct DrawRecording {
    LocatorDraw* draw = nullptr;
    int drawables = 0;  // drawables begun so far
    int open = -1;      // index of the open drawable, -1 when none is open
    bool xray = false;
    DrawState state;

    void problem(const std::string& text) { draw->problems.push_back(text); }
    // Closes what the override left open after addUIDrawables returned.
    void finish();
};

}  // namespace vorlanhost
