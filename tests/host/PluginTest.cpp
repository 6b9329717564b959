// Plug-ins load through dlopen, register a node and a command, refuse a second load, and
// unload only when nothing of theirs is in use.
#include <maya/MFnDependencyNode.h>

#include <cstdio>
#include <fstream>

#include "HostTestSupport.h"

namespace {

const std::string kPlugin = VORLAN_TEST_PLUGIN;

class Plugins : public hosttest::HostTest {
protected:
    void TearDown() override {
        vorlanhost::newScene();
        vorlanhost::run("unloadPlugin hostTestPlugin");
    }
    static bool has(const std::vector<vorlanhost::Message>& messages, const std::string& part) {
        for (const auto& m : messages)
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Plugins, LoadRegistersNodeAndCommand) {
    EXPECT_EQ(one("loadPlugin \"" + kPlugin + "\""), "hostTestPlugin");
    const std::string node = one("hostTestCommand 2.5");
    EXPECT_EQ(one("nodeType " + node), "hostTestNode");
    EXPECT_EQ(one("getAttr " + node + ".output"), "5");
    ok("undo");
    EXPECT_EQ(one("objExists " + node), "0");
    ok("redo");
    EXPECT_EQ(one("objExists " + node), "1");
    // The command reports its own argument errors.
    const auto bad = vorlanhost::run("hostTestCommand abc");
    EXPECT_FALSE(bad.ok());
    EXPECT_TRUE(has(bad.messages, "hostTestCommand: the value must be a number."));
}

TEST_F(Plugins, SecondLoadIsRefused) {
    ok("loadPlugin \"" + kPlugin + "\"");
    const auto again = vorlanhost::run("loadPlugin \"" + kPlugin + "\"");
    EXPECT_FALSE(again.ok());
    EXPECT_TRUE(has(again.messages, "already loaded"));
    // A second build under another file name fails at its first registration and leaves
    // nothing of itself registered.
    const std::string copy = ::testing::TempDir() + "hostTestPluginCopy.so";
    {
        std::ifstream in(kPlugin, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    const auto second = vorlanhost::run("loadPlugin \"" + copy + "\"");
    EXPECT_FALSE(second.ok());
    EXPECT_TRUE(has(second.messages, "hostTestPlugin: failed to register hostTestNode."));
    EXPECT_FALSE(has(second.messages, "left")) << "the failed build rolled itself back";
    ok("hostTestCommand 1");  // the first build still works
    std::remove(copy.c_str());
}

TEST_F(Plugins, UnloadOnlyWhenUnused) {
    ok("loadPlugin \"" + kPlugin + "\"");
    const std::string node = one("hostTestCommand");
    const auto busy = vorlanhost::run("unloadPlugin hostTestPlugin");
    EXPECT_FALSE(busy.ok());
    EXPECT_TRUE(has(busy.messages, "still in use by: " + node));
    ok("delete " + node);
    ok("unloadPlugin hostTestPlugin");
    const auto gone = vorlanhost::run("hostTestCommand");
    EXPECT_FALSE(gone.ok());
    EXPECT_TRUE(has(gone.messages, "Cannot find procedure \"hostTestCommand\"."));
    // Loading again works after an unload.
    ok("loadPlugin \"" + kPlugin + "\"");
}

TEST_F(Plugins, NonPluginLibrariesAreRefused) {
    struct Row {
        const char* name;
        std::string path;
        const char* message;
    };
    const Row rows[] = {
        {"missing file", "/nonexistent/dir/none.so", "cannot open"},
        {"library without MApiVersion", "libm.so.6", "exports no MApiVersion"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto res = vorlanhost::run("loadPlugin \"" + r.path + "\"");
        EXPECT_FALSE(res.ok());
        EXPECT_TRUE(has(res.messages, r.message));
    }
}

}  // namespace
