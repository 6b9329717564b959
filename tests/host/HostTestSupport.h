// Shared set-up for the host tests: a fresh scene per test, messages kept off stderr, and small
// mesh fixtures built in code.
#pragma once

#include <gtest/gtest.h>

#include <vorlanhost/TestHost.h>

#include <string>
#include <vector>

namespace hosttest {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorlanhost::setEcho(false);
        vorlanhost::newScene();
    }
    // Runs a command that must succeed and returns its result.
    static std::vector<std::string> ok(const std::string& text) {
        const vorlanhost::CommandRun r = vorlanhost::run(text);
        EXPECT_TRUE(r.ok()) << text << (r.messages.empty() ? "" : " -> " + r.messages.back().text);
        return r.result;
    }
    static std::string one(const std::string& text) {
        const auto r = ok(text);
        return r.empty() ? std::string() : r[0];
    }
};

// Tests that need the test plug-in: loaded before, unloaded after (with an empty scene).
class PluginHostTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ok(std::string("loadPlugin \"") + VORLAN_TEST_PLUGIN + "\"");
    }
    void TearDown() override {
        vorlanhost::newScene();
        ok("unloadPlugin hostTestPlugin");
    }
};

// A unit quad in the xy plane named name (transform) / nameShape.
inline MDagPath quad(const std::string& name) {
    return vorlanhost::createMesh(name, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {4}, {0, 1, 2, 3});
}

}  // namespace hosttest
