// Bounding volume hierarchy over triangles for closest-point queries.
//
// Built top-down by splitting on the longest axis of the centroid bounds at the median; leaves
// hold up to kLeafSize triangles. A query descends nearer child first and prunes any box farther
// than the best distance so far (by a relative margin, for rounding), so it returns the exact
// closest point. Ties (equal squared distance) go to the lower triangle index, which keeps
// answers independent of the tree shape.
#pragma once

#include <vector>

#include <maya/MPoint.h>

namespace vorlanhost {

struct ClosestHit {
    MPoint point;
    int triangle = -1;
    double distanceSquared = 0.0;
};

// The closest point to p on triangle (a, b, c) by Voronoi regions (Ericson, Real-Time Collision
// Detection 5.1.5), computed on edge vectors scaled by the longer of ab and ac, in exactly the
// bind builder's arithmetic, so that the two agree bit for bit on which of equally close
// triangles is closest. Triangles without area take the plain test on the raw corners.
MPoint closestPointOnTriangle(const MPoint& p, const MPoint& a, const MPoint& b, const MPoint& c);

class TriangleBvh {
public:
    static constexpr int kLeafSize = 4;

    // corners: 3 points per triangle.
    explicit TriangleBvh(std::vector<MPoint> corners);
    int triangleCount() const { return static_cast<int>(corners_.size() / 3); }
    // triangle = -1 when there are no triangles. Remembers its answer to start the next query
    // there (so one hierarchy must not be queried from two threads at once).
    ClosestHit closest(const MPoint& p) const;

private:
    struct Box {
        double lo[3], hi[3];
    };
    struct NodeRec {
        Box box;
        int left = -1, right = -1;  // children, or -1 for a leaf
        int first = 0, count = 0;   // leaf range into order_
    };
    int build(int first, int count);
    static double boxDistanceSquared(const Box& b, const MPoint& p);

    std::vector<MPoint> corners_;
    std::vector<int> order_;
    std::vector<NodeRec> nodes_;
    std::vector<Box> triangleBoxes_;  // by triangle
    mutable int lastTriangle_ = -1;
};

}  // namespace vorlanhost
