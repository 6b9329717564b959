// Axis-aligned box. A default box is empty: expanding it by a point makes it that point.
#pragma once

#include <maya/MMatrix.h>
#include <maya/MPoint.h>

class MBoundingBox {
public:
    MBoundingBox() = default;
    MBoundingBox(const MPoint& corner1, const MPoint& corner2);
    void clear() { empty_ = true; }
    void expand(const MPoint& p);
    void expand(const MBoundingBox& b);
    // Replaces the box by the bounds of its eight transformed corners.
    void transformUsing(const MMatrix& m);
    bool contains(const MPoint& p) const;
    bool intersects(const MBoundingBox& b, double tol = 0.0) const;
    MPoint min() const { return min_; }
    MPoint max() const { return max_; }
    MPoint center() const {
        return MPoint((min_.x + max_.x) * 0.5, (min_.y + max_.y) * 0.5, (min_.z + max_.z) * 0.5);
    }
    double width() const { return empty_ ? 0.0 : max_.x - min_.x; }
    double height() const { return empty_ ? 0.0 : max_.y - min_.y; }
    double depth() const { return empty_ ? 0.0 : max_.z - min_.z; }

private:
    MPoint min_, max_;
    bool empty_ = true;
};
