// The active selection keeps the order in which things were selected.
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include "HostTestSupport.h"

namespace {

// Drives the select command through scripts and reads the outcome back through the API's active
// selection list, comparing names in order. SetUp makes three quads for each test. Rows of the
// table build on the selection left by the row above, so they cannot be reordered.
class Selection : public hosttest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        for (const char* n : {"a", "b", "c"}) hosttest::quad(n);
    }
    static std::vector<std::string> active() {
        MSelectionList list;
        // The second argument asks for selection order, without which the order of the names would
        // prove nothing.
        MGlobal::getActiveSelectionList(list, true);
        MStringArray names;
        list.getSelectionStrings(names);
        std::vector<std::string> out;
        for (const MString& s : names) out.push_back(s.str());
        return out;
    }
};

TEST_F(Selection, KeepsSelectionOrder) {
    using V = std::vector<std::string>;
    struct Row {
        const char* name;
        const char* command;
        V expected;
    };
    // Toggling a and b while c and b are selected drops b and appends a, giving c, a.
    const Row rows[] = {
        {"replace keeps argument order", "select c a", {"c", "a"}},
        {"add appends", "select -add b", {"c", "a", "b"}},
        {"add of a selected item keeps its place", "select -add c", {"c", "a", "b"}},
        {"deselect removes", "select -d a", {"c", "b"}},
        {"toggle adds missing, removes present", "select -tgl a b", {"c", "a"}},
        {"shapes and paths", "select -r |b|bShape a", {"bShape", "a"}},
        {"clear", "select -cl", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ok(r.command);
        EXPECT_EQ(active(), r.expected);
    }
}

TEST_F(Selection, DeletedNodesLeaveAndUndoRestoresThePreviousSelection) {
    ok("select b c");
    ok("delete b");
    EXPECT_EQ(active(), std::vector<std::string>{"c"});
    ok("select a");
    // This undoes only the second select, so b stays deleted and the selection is c again.
    ok("undo");
    EXPECT_EQ(active(), std::vector<std::string>{"c"});
    const auto r = vorlanhost::run("select nothingHere");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.messages.back().text, "select: No object matches name: nothingHere");
}

}  // namespace
