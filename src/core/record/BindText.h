// The bind text: the form in which a bind is stored in the deformer's bindData attribute and
// saved with the scene. Plain ASCII, whitespace-separated tokens, C-locale numbers with 17
// significant digits, so a record written and read back is bit-exact. The reader validates
// everything, bounds every count by the text length, and grows its lists as their items are
// read, so a corrupt count costs no memory the text does not hold.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/record/BindData.h"

namespace vorlan {

constexpr int kBindTextVersion = 103;

// The written vertexCount is scaleIds.size(). restAxisDistance and contactCache are not part of
// the text.
std::string writeBindText(const TopologySignature& targetTopology, const TopologySignature& driverTopology,
                          const std::vector<std::int32_t>& scaleIds, const std::vector<BindIsland>& islands,
                          const std::vector<NeighborEdge>& spacingEdges,
                          const std::vector<NeighborEdge>& collisionEdges);

// All fields taken from one record.
std::string writeBindText(const BindData& bind);

// The same text streamed: `sink` receives consecutive parts of it, in order, and the whole text
// is never held in memory (a large creature's runs to hundreds of megabytes). When the sink
// refuses a part (returns false), writing stops and false is returned; otherwise true.
using BindTextSink = std::function<bool(std::string_view part)>;
bool writeBindText(const TopologySignature& targetTopology, const TopologySignature& driverTopology,
                   const std::vector<std::int32_t>& scaleIds, const std::vector<BindIsland>& islands,
                   const std::vector<NeighborEdge>& spacingEdges,
                   const std::vector<NeighborEdge>& collisionEdges, const BindTextSink& sink);
bool writeBindText(const BindData& bind, const BindTextSink& sink);

// Resets `out` and clears `error`. On success fills `out` (restAxisDistance recomputed,
// contactCache empty) and returns true. On failure returns false with the
// first problem's message in `error` (every message starts with "bindData" or
// "unsupported bindData version" and ends with a full stop); `out` must not be used then.
// Never throws: running out of memory is a failure like any other.
bool parseBindText(std::string_view text, BindData& out, std::string& error);

}  // namespace vorlan
