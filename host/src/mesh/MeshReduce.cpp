/*
 * Lowers a mesh's vertex count by repeatedly merging a vertex u into a neighbour v, cheapest
 * first, until the target is met or no merge is allowed. build() triangulates the mesh and
 * prepares error quadrics, locks and connected pieces; run() takes candidates from a heap, asks
 * canCollapse() and applies collapse(); assemble() turns what is left into a mesh again. Vertices
 * are only removed, never moved, so the survivors keep their input positions. Triangles keep their
 * index throughout, because the UV table and the vertex lists refer to them by it.
 */
#include "mesh/MeshReduce.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>
#include <unordered_map>

#include <maya/MVector.h>

namespace vorlanhost {
namespace {

// Twice a triangle's area, squared, below which it counts as degenerate (points here are in
// scene units; 1e-24 is far below any modelled feature).
constexpr double kDegenerateArea2 = 1e-24;
// Border constraint planes weigh this times the squared edge length: enough that sliding a
// border vertex off its border costs more than flattening the inside.
constexpr double kBorderWeight = 10.0;
// A connected piece keeps at least a tetrahedron's worth of vertices.
constexpr int kMinPieceVertices = 4;

// Symmetric 4x4 quadric: xx xy xz xw yy yz yw zz zw ww.
struct Quadric {
    double q[10] = {};
    // Adds w times the squared distance to the plane n * p + d = 0, for a unit n. The plane z = 2
    // (n = 0 0 1, d = -2) sets zz = 1, zw = -2, ww = 4, and at() for z = 5 gives 25 - 20 + 4 = 9,
    // the square of the distance 3.
    void addPlane(const MVector& n, double d, double w) {
        const double a = n.x, b = n.y, c = n.z;
        const double v[10] = {a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d};
        for (int i = 0; i < 10; ++i) q[i] += w * v[i];
    }
    Quadric& operator+=(const Quadric& o) {
        for (int i = 0; i < 10; ++i) q[i] += o.q[i];
        return *this;
    }
    double at(const MPoint& p) const {
        const double x = p.x, y = p.y, z = p.z;
        // Mixed terms are stored once but occur twice in the symmetric matrix, hence the factors
        // of 2.
        return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
               2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    }
};

// The corners change as vertices merge, while owner stays the input polygon. A dead triangle keeps
// its slot.
struct Tri {
    int v[3];
    int owner;
    bool alive = true;
};

// A proposal to merge u into v. The stamps are those of both vertices at the time of pushing; the
// entry is void once either has moved on.
struct Candidate {
    double cost;
    int u, v;
    unsigned stampU, stampV;
    bool operator>(const Candidate& o) const {
        // Ties go to the lower vertex ids, so the result does not depend on heap internals.
        if (cost != o.cost) return cost > o.cost;
        if (u != o.u) return u > o.u;
        return v > o.v;
    }
};

// The length is twice the triangle's area and the direction follows its winding.
MVector cross(const MPoint& a, const MPoint& b, const MPoint& c) {
    return (b - a) ^ (c - a);
}

// Good for one run: run() consumes the state that build() prepares. It refers to the input mesh
// rather than copying it, so the mesh must outlive it.
class Reducer {
public:
    Reducer(const MeshGeometry& mesh, const ReduceOptions& options) : mesh_(mesh), options_(options) {
        build();
    }

    ReduceResult run() {
        ReduceResult out;
        // Counts only vertices used by some triangle. Loose points are in neither figure and do
        // not reach the output.
        out.verticesBefore = live_;
        // A pass drains the queue; a refused collapse may become possible after others, so
        // passes repeat while they make progress.
        bool progress = true;
        while (live_ > options_.targetVertices && progress) {
            progress = false;
            // Each pass starts from all current edges, in both directions, since merging u into v
            // and v into u have different costs and different checks.
            Queue queue;
            for (int u = 0; u < static_cast<int>(pos_.size()); ++u)
                if (alive_[u]) pushFrom(queue, u);
            while (!queue.empty() && live_ > options_.targetVertices) {
                const Candidate c = queue.top();
                queue.pop();
                // Entries are not removed from the heap when a vertex changes; outdated ones are
                // recognised here by their stamps and skipped.
                if (!alive_[c.u] || !alive_[c.v] || stamp_[c.u] != c.stampU || stamp_[c.v] != c.stampV)
                    continue;
                // A refused entry is gone for this pass. It returns when a merge nearby pushes it
                // again, or with the next pass.
                if (!canCollapse(c.u, c.v)) continue;
                collapse(c.u, c.v);
                progress = true;
                // v has taken over u's quadric and triangles, so the costs both into and out of v
                // are new. The old entries died with the stamp change.
                for (int w : neighbours(c.v)) {
                    push(queue, w, c.v);
                    push(queue, c.v, w);
                }
            }
        }
        out.mesh = assemble();
        out.verticesAfter = live_;
        return out;
    }

private:
    using Queue = std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>>;

    void build() {
        pos_ = mesh_.points;
        const int nv = static_cast<int>(pos_.size());
        const auto& triVerts = mesh_.triangleVertices();
        const auto& owners = mesh_.triangleOwners();
        sets_ = static_cast<int>(mesh_.uvSets.size());
        // Face-vertex UV ids per set (-1: the polygon is unmapped in that set).
        std::vector<std::vector<int>> faceVertexUv(static_cast<size_t>(sets_));
        for (int s = 0; s < sets_; ++s) {
            const UVSet& set = mesh_.uvSets[static_cast<size_t>(s)];
            auto& fv = faceVertexUv[static_cast<size_t>(s)];
            fv.assign(mesh_.connects.size(), -1);
            size_t next = 0;
            // uvIds holds entries for mapped polygons only, so next does not advance over unmapped
            // ones. With face counts 4, 4, 3 and uvCounts 4, 0, 3, ids 4 to 6 land at face
            // vertices 8 to 10, and 4 to 7 stay -1.
            for (size_t p = 0; p < set.uvCounts.size() && p < mesh_.counts.size(); ++p) {
                if (set.uvCounts[p] == 0) continue;
                for (int k = 0; k < mesh_.counts[p] && next < set.uvIds.size(); ++k)
                    fv[static_cast<size_t>(mesh_.offsets[p] + k)] = set.uvIds[next++];
            }
        }
        const size_t nt = owners.size();
        tris_.resize(nt);
        // Laid out as (3 * triangle + corner) * sets_ + set: with two sets, corner 1 of triangle 2
        // in set 1 is entry 15.
        cornerUv_.assign(nt * 3 * static_cast<size_t>(sets_), -1);
        vertexTris_.assign(static_cast<size_t>(nv), {});
        for (size_t t = 0; t < nt; ++t) {
            Tri& tri = tris_[t];
            tri.owner = owners[t];
            const int first = mesh_.offsets[static_cast<size_t>(tri.owner)];
            const int count = mesh_.counts[static_cast<size_t>(tri.owner)];
            for (int k = 0; k < 3; ++k) {
                tri.v[k] = triVerts[3 * t + static_cast<size_t>(k)];
                vertexTris_[static_cast<size_t>(tri.v[k])].push_back(static_cast<int>(t));
                // Triangles carry vertex ids, but UVs belong to face vertices, so the corner's
                // place in its polygon has to be looked up.
                int fv = first;
                for (int j = 0; j < count; ++j)
                    if (mesh_.connects[static_cast<size_t>(first + j)] == tri.v[k]) fv = first + j;
                for (int s = 0; s < sets_; ++s)
                    cornerUv_[(3 * t + static_cast<size_t>(k)) * static_cast<size_t>(sets_) +
                              static_cast<size_t>(s)] =
                        faceVertexUv[static_cast<size_t>(s)][static_cast<size_t>(fv)];
            }
        }
        intact_.assign(mesh_.counts.size(), true);

        // Edge use counts: borders (1) and non-manifold edges (more than 2).
        std::unordered_map<long long, int> edgeUse;
        // The same key for both directions of an edge, and unique because ids are below nv: with
        // 100 vertices, 3-7 and 7-3 both give 307. The product is taken in long long since it can
        // exceed an int.
        auto key = [nv](int a, int b) {
            return static_cast<long long>(std::min(a, b)) * nv + std::max(a, b);
        };
        for (const Tri& t : tris_)
            for (int k = 0; k < 3; ++k) ++edgeUse[key(t.v[k], t.v[(k + 1) % 3])];
        border_.assign(static_cast<size_t>(nv), false);
        locked_.assign(static_cast<size_t>(nv), false);
        quadric_.assign(static_cast<size_t>(nv), Quadric());
        for (const Tri& t : tris_) {
            const MVector n = cross(pos_[t.v[0]], pos_[t.v[1]], pos_[t.v[2]]);
            const double len = n.length();
            // Too thin to give a dependable normal, and dividing by a zero length would put NaN
            // into the quadrics.
            if (len * len <= kDegenerateArea2) continue;
            const MVector unit = n / len;
            const double d = -(unit * MVector(pos_[t.v[0]]));
            // Weighted by the triangle's area (len is twice that), so a finely divided region does
            // not outweigh a coarse one of the same size.
            for (int k = 0; k < 3; ++k) quadric_[static_cast<size_t>(t.v[k])].addPlane(unit, d, 0.5 * len);
            for (int k = 0; k < 3; ++k) {
                const int a = t.v[k], b = t.v[(k + 1) % 3];
                const int use = edgeUse[key(a, b)];
                // A locked vertex is never merged away, but others may still be merged into it.
                if (use > 2) locked_[static_cast<size_t>(a)] = locked_[static_cast<size_t>(b)] = true;
                if (use != 1) continue;
                border_[static_cast<size_t>(a)] = border_[static_cast<size_t>(b)] = true;
                const MVector edge = pos_[b] - pos_[a];
                // Lies in the triangle's plane at right angles to the edge, so the plane added
                // below stands upright on the border. Moving along the border costs nothing there,
                // leaving it does. An edge of length 2 weighs 10 * 4 = 40.
                MVector side = edge ^ unit;
                if (side.length() == 0.0) continue;
                side.normalize();
                const double w = kBorderWeight * (edge * edge);
                const double sd = -(side * MVector(pos_[a]));
                quadric_[static_cast<size_t>(a)].addPlane(side, sd, w);
                quadric_[static_cast<size_t>(b)].addPlane(side, sd, w);
            }
        }
        for (int v = 0; v < nv; ++v) {
            if (options_.keepBorder && border_[static_cast<size_t>(v)])
                locked_[static_cast<size_t>(v)] = true;
            // A UV seam: the corners at v disagree in some set.
            for (int s = 0; s < sets_; ++s) {
                // -2 stands for no corner seen yet, because -1 is already a real value (unmapped).
                // A vertex between mapped and unmapped faces therefore counts as a seam too.
                int seen = -2;
                for (int t : vertexTris_[static_cast<size_t>(v)]) {
                    const int uv =
                        cornerUv_[cornerIndex(t, v) * static_cast<size_t>(sets_) + static_cast<size_t>(s)];
                    if (seen == -2) seen = uv;
                    if (uv != seen) locked_[static_cast<size_t>(v)] = true;
                }
            }
        }

        // Connected pieces by union-find over triangle corners.
        piece_.resize(static_cast<size_t>(nv));
        std::iota(piece_.begin(), piece_.end(), 0);
        for (const Tri& t : tris_) unite(t.v[0], t.v[1]), unite(t.v[1], t.v[2]);
        // Sizes are kept at each piece's root only. Nothing is united after build(), so the roots
        // stay fixed and a size can always be reached through find().
        pieceSize_.assign(static_cast<size_t>(nv), 0);
        alive_.assign(static_cast<size_t>(nv), false);
        live_ = 0;
        for (int v = 0; v < nv; ++v)
            if (!vertexTris_[static_cast<size_t>(v)].empty()) {
                // Vertices without a triangle stay dead from the start, which is why assemble()
                // leaves them out.
                alive_[static_cast<size_t>(v)] = true;
                ++pieceSize_[static_cast<size_t>(find(v))];
                ++live_;
            }
        stamp_.assign(static_cast<size_t>(nv), 0);
    }

    int find(int v) {
        // Points each visited entry at its grandparent on the way up, which shortens later walks
        // without changing the root.
        while (piece_[static_cast<size_t>(v)] != v)
            v = piece_[static_cast<size_t>(v)] = piece_[static_cast<size_t>(piece_[static_cast<size_t>(v)])];
        return v;
    }
    void unite(int a, int b) { piece_[static_cast<size_t>(find(a))] = find(b); }

    size_t cornerIndex(int t, int v) const {
        const Tri& tri = tris_[static_cast<size_t>(t)];
        // v must be a corner of t: when neither of the first two matches, the third is assumed.
        const int k = tri.v[0] == v ? 0 : tri.v[1] == v ? 1 : 2;
        return 3 * static_cast<size_t>(t) + static_cast<size_t>(k);
    }
    bool has(const Tri& t, int v) const { return t.v[0] == v || t.v[1] == v || t.v[2] == v; }

    // Vertices joined to x by a live triangle, sorted and without duplicates; canCollapse() needs
    // that order for its set intersection. The lists in vertexTris_ may still name dead triangles,
    // so these are filtered here.
    std::vector<int> neighbours(int x) const {
        std::vector<int> out;
        for (int t : vertexTris_[static_cast<size_t>(x)]) {
            const Tri& tri = tris_[static_cast<size_t>(t)];
            if (!tri.alive) continue;
            for (int k = 0; k < 3; ++k)
                if (tri.v[k] != x) out.push_back(tri.v[k]);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    void push(Queue& queue, int u, int v) {
        if (locked_[static_cast<size_t>(u)] || !alive_[static_cast<size_t>(u)] ||
            !alive_[static_cast<size_t>(v)])
            return;
        // The cost is the error of v's position against the planes gathered by both vertices,
        // since v is where the merged vertex will be.
        Quadric q = quadric_[static_cast<size_t>(u)];
        q += quadric_[static_cast<size_t>(v)];
        queue.push({q.at(pos_[static_cast<size_t>(v)]), u, v, stamp_[static_cast<size_t>(u)],
                    stamp_[static_cast<size_t>(v)]});
    }
    void pushFrom(Queue& queue, int u) {
        for (int v : neighbours(u)) push(queue, u, v);
    }

    bool canCollapse(int u, int v) {
        // At four vertices a piece stops shrinking, so small separate parts survive even when the
        // target is not reached.
        if (pieceSize_[static_cast<size_t>(find(u))] <= kMinPieceVertices) return false;
        // Shared triangles and the corners opposite the edge.
        std::vector<int> opposite;
        for (int t : vertexTris_[static_cast<size_t>(u)]) {
            const Tri& tri = tris_[static_cast<size_t>(t)];
            if (!tri.alive || !has(tri, v)) continue;
            for (int k = 0; k < 3; ++k)
                if (tri.v[k] != u && tri.v[k] != v) opposite.push_back(tri.v[k]);
        }
        // No live triangle holds both vertices, so there is no edge to collapse.
        if (opposite.empty()) return false;
        // A border vertex only slides along its border.
        if (border_[static_cast<size_t>(u)] && opposite.size() != 1) return false;
        // Link condition.
        const std::vector<int> nu = neighbours(u), nv = neighbours(v);
        std::vector<int> common;
        std::set_intersection(nu.begin(), nu.end(), nv.begin(), nv.end(), std::back_inserter(common));
        std::sort(opposite.begin(), opposite.end());
        opposite.erase(std::unique(opposite.begin(), opposite.end()), opposite.end());
        // The vertices adjacent to both ends must be exactly the corners of the shared triangles.
        // With opposite corners 5 and 9 but common neighbours 5, 9 and 12, the edges u-12 and v-12
        // would fall together and pinch the surface.
        if (common != opposite) return false;
        // No flipped or degenerate triangle in u's fan.
        for (int t : vertexTris_[static_cast<size_t>(u)]) {
            const Tri& tri = tris_[static_cast<size_t>(t)];
            // Triangles that contain v vanish in the merge, so only the rest of the fan is tested
            // with u moved to v.
            if (!tri.alive || has(tri, v)) continue;
            MPoint p[3], q[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = pos_[static_cast<size_t>(tri.v[k])];
                q[k] = tri.v[k] == u ? pos_[static_cast<size_t>(v)] : p[k];
            }
            const MVector before = cross(p[0], p[1], p[2]), after = cross(q[0], q[1], q[2]);
            // A dot product of zero or less means that the normal would turn by 90 degrees or
            // more.
            if (after * after <= kDegenerateArea2 || before * after <= 0.0) return false;
        }
        return true;
    }

    // Expects a pair that canCollapse() has just accepted. The UVs must be read first, as the
    // second loop kills the triangles they come from.
    void collapse(int u, int v) {
        // v's UVs as seen from u's side: from a triangle of the collapsed edge.
        std::vector<int> uvOfV(static_cast<size_t>(sets_), -1);
        for (int t : vertexTris_[static_cast<size_t>(u)]) {
            const Tri& tri = tris_[static_cast<size_t>(t)];
            if (!tri.alive || !has(tri, v)) continue;
            for (int s = 0; s < sets_; ++s)
                uvOfV[static_cast<size_t>(s)] =
                    cornerUv_[cornerIndex(t, v) * static_cast<size_t>(sets_) + static_cast<size_t>(s)];
            // One triangle is enough for all sets. v may lie on a seam and have several UVs, and
            // u's fan has to continue with the one on its own side.
            break;
        }
        for (int t : vertexTris_[static_cast<size_t>(u)]) {
            Tri& tri = tris_[static_cast<size_t>(t)];
            if (!tri.alive) continue;
            // Applies to every polygon around u, including those whose triangles survive, because
            // one of their corners changes. assemble() then writes them as triangles.
            intact_[static_cast<size_t>(tri.owner)] = false;
            if (has(tri, v)) {
                // The triangle stays listed at its other corners, so code walking vertexTris_ has
                // to test alive.
                tri.alive = false;
                continue;
            }
            const size_t corner = cornerIndex(t, u);
            // The corner index is 3 * t + k, so the remainder gives back k.
            tri.v[corner % 3] = v;
            for (int s = 0; s < sets_; ++s)
                cornerUv_[corner * static_cast<size_t>(sets_) + static_cast<size_t>(s)] =
                    uvOfV[static_cast<size_t>(s)];
            // No duplicate can arise: t did not contain v until now.
            vertexTris_[static_cast<size_t>(v)].push_back(t);
        }
        vertexTris_[static_cast<size_t>(u)].clear();
        // v inherits the planes u stood for, so error adds up over a chain of merges instead of
        // restarting at each step.
        quadric_[static_cast<size_t>(v)] += quadric_[static_cast<size_t>(u)];
        alive_[static_cast<size_t>(u)] = false;
        // u's entry in piece_ is left in place, so find() still works even when u is the root of
        // its piece.
        --pieceSize_[static_cast<size_t>(find(u))];
        --live_;
        // Voids the queued entries that were priced with v's old quadric; run() pushes fresh ones.
        ++stamp_[static_cast<size_t>(v)];
        ++stamp_[static_cast<size_t>(u)];
    }

    MeshGeometry assemble() const {
        std::vector<int> newIndex(pos_.size(), -1);
        std::vector<MPoint> points;
        for (size_t v = 0; v < pos_.size(); ++v)
            if (alive_[v]) {
                // Survivors are numbered without gaps in input order: if vertex 1 of 0 to 3 is
                // gone, 0, 2, 3 become 0, 1, 2.
                newIndex[v] = static_cast<int>(points.size());
                points.push_back(pos_[v]);
            }
        std::vector<int> counts, connects;
        // Per set: the face-vertex UV ids of every output face, in face order.
        std::vector<std::vector<int>> faceUvs(static_cast<size_t>(sets_));
        auto addFace = [&](const std::vector<int>& verts, const std::vector<std::vector<int>>& uvs) {
            counts.push_back(static_cast<int>(verts.size()));
            for (int x : verts) connects.push_back(newIndex[static_cast<size_t>(x)]);
            for (int s = 0; s < sets_; ++s)
                faceUvs[static_cast<size_t>(s)].insert(faceUvs[static_cast<size_t>(s)].end(),
                                                       uvs[static_cast<size_t>(s)].begin(),
                                                       uvs[static_cast<size_t>(s)].end());
        };
        // A single walk suffices because the triangulation lists triangles in polygon order;
        // [first, t) is the range of polygon p.
        size_t t = 0;
        for (size_t p = 0; p < mesh_.counts.size(); ++p) {
            const size_t first = t;
            while (t < tris_.size() && tris_[t].owner == static_cast<int>(p)) ++t;
            // An intact polygon has all its triangles alive with their original corners, so its
            // input outline can be reused. This holds for polygons of any size, not just quads.
            if (options_.keepQuads && intact_[p] && t > first) {
                const int n = mesh_.counts[p];
                std::vector<int> verts(mesh_.connects.begin() + mesh_.offsets[p],
                                       mesh_.connects.begin() + mesh_.offsets[p] + n);
                std::vector<std::vector<int>> uvs(static_cast<size_t>(sets_));
                for (int s = 0; s < sets_; ++s)
                    for (int k = 0; k < n; ++k)
                        uvs[static_cast<size_t>(s)].push_back(
                            polygonCornerUv(s, p, verts[static_cast<size_t>(k)], first, t));
                addFace(verts, uvs);
                continue;
            }
            for (size_t i = first; i < t; ++i) {
                if (!tris_[i].alive) continue;
                std::vector<std::vector<int>> uvs(static_cast<size_t>(sets_));
                for (int s = 0; s < sets_; ++s)
                    for (int k = 0; k < 3; ++k)
                        uvs[static_cast<size_t>(s)].push_back(
                            cornerUv_[(3 * i + static_cast<size_t>(k)) * static_cast<size_t>(sets_) +
                                      static_cast<size_t>(s)]);
                addFace({tris_[i].v[0], tris_[i].v[1], tris_[i].v[2]}, uvs);
            }
        }
        MeshGeometry out;
        out.setTopology(points, counts, connects, nullptr);
        // Names and coordinates are taken over whole, so the UV ids gathered above stay valid,
        // though some coordinates may no longer be used. Only the face assignments are rebuilt
        // below.
        out.uvSets = mesh_.uvSets;
        out.currentUVSet = mesh_.currentUVSet;
        for (int s = 0; s < sets_; ++s) {
            UVSet& set = out.uvSets[static_cast<size_t>(s)];
            set.uvCounts.clear();
            set.uvIds.clear();
            // A set that had no assignments in the input stays without them.
            if (mesh_.uvSets[static_cast<size_t>(s)].uvCounts.empty()) continue;
            const auto& ids = faceUvs[static_cast<size_t>(s)];
            size_t fv = 0;
            for (int n : counts) {
                // A face counts as mapped only if every corner has a UV; a single -1 makes it
                // unmapped and adds no ids.
                const bool mapped =
                    std::all_of(ids.begin() + static_cast<long>(fv), ids.begin() + static_cast<long>(fv) + n,
                                [](int id) { return id >= 0; });
                set.uvCounts.push_back(mapped ? n : 0);
                if (mapped)
                    set.uvIds.insert(set.uvIds.end(), ids.begin() + static_cast<long>(fv),
                                     ids.begin() + static_cast<long>(fv) + n);
                // Advances over unmapped faces as well, since faceUvs holds an entry for every
                // corner, unlike the packed uvIds.
                fv += static_cast<size_t>(n);
            }
        }
        return out;
    }

    // The UV of a vertex of an intact polygon, read from one of its triangles [first, last).
    int polygonCornerUv(int s, size_t, int vertex, size_t first, size_t last) const {
        // The triangles of an untouched polygon still hold its input UVs, so the first one that
        // contains the vertex will do.
        for (size_t i = first; i < last; ++i)
            if (has(tris_[i], vertex))
                return cornerUv_[cornerIndex(static_cast<int>(i), vertex) * static_cast<size_t>(sets_) +
                                 static_cast<size_t>(s)];
        return -1;
    }

    const MeshGeometry& mesh_;
    ReduceOptions options_;
    std::vector<MPoint> pos_;
    std::vector<Tri> tris_;
    int sets_ = 0;
    std::vector<int> cornerUv_;  // per triangle corner, per UV set
    std::vector<std::vector<int>> vertexTris_;
    // intact_ is indexed by input polygon, the other three by vertex.
    std::vector<bool> intact_, border_, locked_, alive_;
    std::vector<Quadric> quadric_;
    std::vector<int> piece_, pieceSize_;
    std::vector<unsigned> stamp_;
    int live_ = 0;
};

}  // namespace

// The input's points and faces are not changed, though its triangulation cache gets filled. With a
// target at or above the current count nothing is merged, but the mesh is still reassembled, and
// without keepQuads it comes out as triangles.
ReduceResult reduceMesh(const MeshGeometry& mesh, const ReduceOptions& options) {
    return Reducer(mesh, options).run();
}

}  // namespace vorlanhost
