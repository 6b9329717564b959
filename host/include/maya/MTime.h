// A point in time, kept in seconds. Only what evaluation contexts need.
#pragma once

#include <maya/MTypes.h>

class MTime {
public:
    enum Unit {
        kInvalid,
        kHours,
        kMinutes,
        kSeconds,
        kMilliseconds,
        kFilm = 6,
        kPALFrame = 7,
        kNTSCFrame = 8
    };
    MTime() = default;
    // Frames assume 24 fps film unless given in seconds.
    MTime(double value, Unit unit = kFilm) : seconds_(unit == kSeconds ? value : value / 24.0) {}
    double value() const { return seconds_ * 24.0; }
    double asUnits(Unit unit) const { return unit == kSeconds ? seconds_ : seconds_ * 24.0; }

#ifdef VORLAN_HOST_INTERNALS
    bool operator==(const MTime& o) const {
        return seconds_ == o.seconds_;
    }
    bool operator!=(const MTime& o) const {
        return seconds_ != o.seconds_;
    }
#endif

private:
    double seconds_ = 0.0;
};
