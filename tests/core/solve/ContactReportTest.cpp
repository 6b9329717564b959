/*
 * Checks the JSON text that contactReportJson assembles from a bind, the solve settings and the
 * solver's diagnostics. The first test compares a whole report, which fixes member order and
 * number formatting, then reuses the same objects for a solve that did not converge. The second
 * changes one setting at a time and looks for the flag that should follow from it.
 */
#include <gtest/gtest.h>

#include "core/solve/ContactReport.h"

namespace vorlan {
namespace {

TEST(ContactReport, JsonMembersInOrder) {
    BindData bind;
    // Only the number of edges matters here: it comes out as collisionNeighborCount 12.
    bind.collisionEdges.resize(12);
    SolveSettings settings;
    settings.collisionScale = 1.0;
    SolveDiagnostics diagnostics;
    diagnostics.iterationsUsed = 16;
    EXPECT_EQ(
        contactReportJson(bind, settings, diagnostics),
        "{\"collisionEnabled\":true,\"preservesBindOverlap\":true,\"penetrationMetric\":"
        "\"excessBeyondBindOverlap\",\"collisionPolicy\":\"bindNeighbors\",\"collisionNeighborCount\":12,"
        "\"attachmentPinned\":false,\"movementLimitsEnabled\":false,\"collisionIterationsUsed\":16,"
        "\"collisionConverged\":true,\"unresolvedContactCount\":0,\"maxPenetration\":0,"
        "\"unresolvedContacts\":[]}");

    diagnostics.converged = false;
    // Only the list is filled in, yet the report must give count 2 and maximum 0.25, the larger of
    // the two penetrations. The 0.1 is printed with 17 significant digits, hence
    // 0.10000000000000001.
    diagnostics.unresolvedContacts = {{3, 7, 0.25}, {7, 9, 0.1}};
    const std::string json = contactReportJson(bind, settings, diagnostics);
    const std::string tail =
        "\"unresolvedContactCount\":2,\"maxPenetration\":0.25,\"unresolvedContacts\":[{\"islandA\":3,"
        "\"islandB\":7,"
        "\"penetration\":0.25},{\"islandA\":7,\"islandB\":9,\"penetration\":0.10000000000000001}]}";
    EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
    EXPECT_NE(json.find("\"collisionConverged\":false"), std::string::npos);
}

TEST(ContactReport, FlagsFollowTheSettings) {
    struct Row {
        const char* name;
        SolveSettings settings;
        const char* expected;
    };
    auto with = [](auto change) {
        SolveSettings s;
        // Set before the change runs, so a row can still override it with 0; the strength rows
        // need it non-zero to show that strength alone switches collision off.
        s.collisionScale = 1.0;
        change(s);
        return s;
    };
    // Limits treat 0 as a real bound and -1 as none, so the last row leaves the defaults
    // untouched. Pinning needs the full strength of 1; 0.99 is not rounded up.
    const Row rows[] = {
        {"scale 0 turns collision off", with([](SolveSettings& s) { s.collisionScale = 0.0; }),
         "\"collisionEnabled\":false"},
        {"strength 0 turns collision off", with([](SolveSettings& s) { s.collisionStrength = 0.0; }),
         "\"collisionEnabled\":false"},
        {"attachment 1 pins", with([](SolveSettings& s) { s.attachmentStrength = 1.0; }),
         "\"attachmentPinned\":true"},
        {"attachment 0.99 does not", with([](SolveSettings& s) { s.attachmentStrength = 0.99; }),
         "\"attachmentPinned\":false"},
        {"maxSlide 0 limits", with([](SolveSettings& s) { s.maxSlide = 0.0; }),
         "\"movementLimitsEnabled\":true"},
        {"maxLift 0 limits", with([](SolveSettings& s) { s.maxLift = 0.0; }),
         "\"movementLimitsEnabled\":true"},
        {"both -1 do not", with([](SolveSettings&) {}), "\"movementLimitsEnabled\":false"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Searching for key and value together keeps each row independent of the other members.
        EXPECT_NE(contactReportJson(BindData{}, row.settings, SolveDiagnostics{}).find(row.expected),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace vorlan
