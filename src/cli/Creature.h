// The demo's synthetic creature: a tapering tail tube that bends, twists and is squeezed on one
// side over the frames, and a number of small solid plates (closed boxes) laid on it in
// overlapping rows like scales.
#pragma once

#include <cstdint>
#include <vector>

#include "io/Obj.h"

namespace vorlan::cli {

struct CreatureOptions {
    std::int32_t plates = 600;
    std::int32_t rings = 49;     // body vertex rings along the tail
    std::int32_t segments = 32;  // body vertices around each ring
    double length = 10.0;
    double baseRadius = 1.2;
    double tipRadius = 0.35;
};

struct Creature {
    CreatureOptions options;
    io::ObjMesh body;    // rest pose: the tail along +x, base at x = 0; quads with outward winding
    io::ObjMesh plates;  // options.plates boxes of 8 vertices and 6 outward quads each, in plate order
};

Creature makeCreature(const CreatureOptions& options);

// The body's points at animation phase `phase` in [0, 1]: 0 is exactly the rest pose; the tail
// curls toward +z by up to 2 radians, more toward the tip, and twists about its spine by up to
// 0.9 radians at the tip, both growing linearly with the phase. `squeeze` in [0, 1] pulls a patch
// on one side of the tail together in the surface (by up to a quarter of its size, the ring around it
// stretched), so that plates there are pressed into each other. Point order is the rest body's.
std::vector<Point> poseBody(const Creature& creature, double phase, double squeeze = 0.0);

// The rest-pose point on the body surface at the middle of the squeezed patch.
Point squeezeCenter(const Creature& creature);

}  // namespace vorlan::cli
