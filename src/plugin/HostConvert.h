// Host values to core records and back. The core keeps its own plain doubles with the host's
// conventions (row vectors, translation in the fourth row), so every conversion is a copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>

#include "core/base/Math.h"

namespace vorlan {

std::vector<std::int32_t> toInt32Vector(const MIntArray& values);

std::vector<Point> toPoints(const MPointArray& points);

MIntArray toMIntArray(const std::vector<std::int32_t>& values);

MFloatArray toMFloatArray(const std::vector<float>& values);

MPointArray toMPointArray(const std::vector<Point>& points);

Matrix4 toMatrix4(const MMatrix& matrix);

// The whole text, by its length (a long bind text is not scanned for its end again).
inline MString toMString(const std::string& text) {
    return MString(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace vorlan
