/*
 * Keeps an axis-aligned box that grows to cover the points and boxes given to it. While empty_ is
 * set, min_ and max_ mean nothing: the first point replaces both, and the box contains and
 * intersects nothing.
 */
#include <maya/MBoundingBox.h>

#include <algorithm>

MBoundingBox::MBoundingBox(const MPoint& a, const MPoint& b) {
    expand(a);
    expand(b);
}
void MBoundingBox::expand(const MPoint& p) {
    if (empty_) {
        min_ = max_ = MPoint(p.x, p.y, p.z);
        empty_ = false;
        return;
    }
    min_ = MPoint(std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z));
    max_ = MPoint(std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z));
}
void MBoundingBox::expand(const MBoundingBox& b) {
    if (b.empty_) return;
    expand(b.min_);
    expand(b.max_);
}
void MBoundingBox::transformUsing(const MMatrix& m) {
    if (empty_) return;
    // Copied first because expand overwrites min_ and max_.
    const MPoint lo = min_, hi = max_;
    empty_ = true;
    // The bits of i choose a corner: i = 5 takes high x, low y, high z. All eight are needed,
    // since a rotation can make any of them the extreme.
    for (int i = 0; i < 8; ++i)
        expand(MPoint(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z) * m);
}
bool MBoundingBox::contains(const MPoint& p) const {
    return !empty_ && p.x >= min_.x && p.x <= max_.x && p.y >= min_.y && p.y <= max_.y && p.z >= min_.z &&
           p.z <= max_.z;
}
bool MBoundingBox::intersects(const MBoundingBox& b, double tol) const {
    if (empty_ || b.empty_) return false;
    // A gap of up to tol still counts: 0..1 and 1.5..2 meet at tol 0.5.
    return min_.x <= b.max_.x + tol && b.min_.x <= max_.x + tol && min_.y <= b.max_.y + tol &&
           b.min_.y <= max_.y + tol && min_.z <= b.max_.z + tol && b.min_.z <= max_.z + tol;
}
