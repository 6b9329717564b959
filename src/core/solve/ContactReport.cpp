/*
 * Solves one pose into a diagnostics record and turns such a record into JSON text. The two steps
 * are separate calls: contactReportJson solves nothing, so the bind and settings it is given must
 * be those the record was made from. The text is built front to back in one string, so the order
 * of the append calls is the order of the members.
 */
#include "core/solve/ContactReport.h"

#include <algorithm>
#include <charconv>

#include "core/base/Tolerances.h"
#include "core/fit/IslandFit.h"
#include "core/solve/Solver.h"

namespace vorlan {

namespace {

// The longest text at this precision, such as -1.2345678901234567e-308, has 24 characters, so the
// 32-byte buffer suffices and the error code is not read.
void appendNumber(std::string& out, double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    out.append(buffer, end);
}

// A 64-bit value needs at most 20 characters, sign included, so 24 bytes hold it.
template <class Integer>
void appendInteger(std::string& out, Integer value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Writes the comma first, so it can only follow an earlier member; the name goes in unescaped and
// must need no escaping.
void appendMember(std::string& out, const char* name) {
    out += ",\"";
    out += name;
    out += "\":";
}

void appendBool(std::string& out, const char* name, bool value) {
    appendMember(out, name);
    out += value ? "true" : "false";
}

}  // namespace

SolveDiagnostics solveForReport(BindData& bind, const std::vector<Point>& driverPoints,
                                const SolveSettings& settings, const IslandWeightLists& weights) {
    const std::vector<IslandPose> poses =
        fitAllIslands(bind, driverPoints, settings.rotationStability, Execution::Serial);
    SolveDiagnostics diagnostics;
    // The record also makes a fully attached pose run, which solveIslands would otherwise answer
    // with zeros straight away.
    solveIslands(bind, poses, settings, weights.spacingWeights, weights.collisionWeights, weights.spacingBias,
                 &diagnostics);
    return diagnostics;
}

std::string contactReportJson(const BindData& bind, const SolveSettings& settings,
                              const SolveDiagnostics& diagnostics) {
    double maxPenetration = 0.0;
    // Starts from 0, so a solve without unresolved contacts reports 0.
    for (const UnresolvedContact& c : diagnostics.unresolvedContacts)
        maxPenetration = std::max(maxPenetration, c.penetration);

    // Enabled exactly when the deformer's pipeline turns collision on.
    std::string out = "{\"collisionEnabled\":";
    out += settings.collisionScale > kSettingOn && settings.collisionStrength > kSettingOn ? "true" : "false";
    out +=
        ",\"preservesBindOverlap\":true,\"penetrationMetric\":\"excessBeyondBindOverlap\","
        "\"collisionPolicy\":\"bindNeighbors\"";
    appendMember(out, "collisionNeighborCount");
    // Counts the bind's edges as stored, before the solver drops duplicates and unusable pairs.
    appendInteger(out, static_cast<std::uint64_t>(bind.collisionEdges.size()));
    appendBool(out, "attachmentPinned", settings.attachmentStrength >= 1.0);
    // A limit of 0 forbids movement and so counts as enabled; only negative values mean unlimited.
    appendBool(out, "movementLimitsEnabled", settings.maxSlide >= 0.0 || settings.maxLift >= 0.0);
    appendMember(out, "collisionIterationsUsed");
    appendInteger(out, diagnostics.iterationsUsed);
    appendBool(out, "collisionConverged", diagnostics.converged);
    appendMember(out, "unresolvedContactCount");
    appendInteger(out, static_cast<std::uint64_t>(diagnostics.unresolvedContacts.size()));
    appendMember(out, "maxPenetration");
    appendNumber(out, maxPenetration);
    out += ",\"unresolvedContacts\":[";
    for (std::size_t i = 0; i < diagnostics.unresolvedContacts.size(); ++i) {
        const UnresolvedContact& c = diagnostics.unresolvedContacts[i];
        out += i == 0 ? "{\"islandA\":" : ",{\"islandA\":";
        appendInteger(out, c.islandA);
        out += ",\"islandB\":";
        appendInteger(out, c.islandB);
        out += ",\"penetration\":";
        appendNumber(out, c.penetration);
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace vorlan
