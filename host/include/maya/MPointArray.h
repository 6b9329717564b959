// Array of MPoint (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <maya/MPoint.h>
#include <vorlanhost/ValueArray.h>

// Stores points in the base's data_ and adds conversions from and to plain rows of four numbers.
// Rows are read and written in x, y, z, w order through MPoint's own array constructors and get
// overloads. The float forms widen on the way in and narrow on the way out.
class MPointArray : public vorlanhost::ValueArray<MPoint, MPointArray> {
public:
    MPointArray() = default;
    MPointArray(unsigned int initialSize, const MPoint& initialValue = MPoint::origin)
        : ValueArray(initialSize, initialValue) {}
    MPointArray(const MPoint src[], unsigned int count) : ValueArray(src, count) {}
    MPointArray(const double pts[][4], unsigned int count) {
        // The fourth number of each row becomes w, so callers must fill it in; it does not default
        // to 1.
        for (unsigned int i = 0; i < count; ++i) data_.emplace_back(pts[i]);
    }
    MPointArray(const float pts[][4], unsigned int count) {
        for (unsigned int i = 0; i < count; ++i) data_.emplace_back(pts[i]);
    }
    using ValueArray::append;
    MStatus append(double x, double y, double z = 0.0, double w = 1.0) { return append(MPoint(x, y, z, w)); }
#ifdef VORLAN_HOST_INTERNALS
    using ValueArray::get;
#endif
    MStatus get(double dest[][4]) const {
        // dest needs at least as many rows as the array has points, since nothing here checks its
        // size.
        for (size_t i = 0; i < data_.size(); ++i) data_[i].get(dest[i]);
        return MStatus::kSuccess;
    }
    MStatus get(float dest[][4]) const {
        for (size_t i = 0; i < data_.size(); ++i) data_[i].get(dest[i]);
        return MStatus::kSuccess;
    }
};
