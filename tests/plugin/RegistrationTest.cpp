// Loading and unloading the plug-in as the host does, and what the library shows the host.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "PluginTestSupport.h"

namespace plugintest {
namespace {

using vorlanhost::MessageKind;

TEST_F(PluginTest, LoadRegistersTheDeformerAndItsPaintableLists) {
    ok("createNode vorlan -name v1");
    EXPECT_FALSE(vorlanhost::findNode("v1").isNull());
    std::set<std::string> painted;
    for (const auto& p : vorlanhost::paintables())
        if (p.nodeType == "vorlan") {
            EXPECT_EQ(p.attrType, "multiFloat");
            EXPECT_EQ(p.shapeMode, "deformer");
            painted.insert(p.attribute);
        }
    EXPECT_EQ(painted, (std::set<std::string>{"spacingWeights", "collisionWeights", "spacingBias"}));
}

// The commands come and go with the plug-in.
TEST_F(PluginTest, CommandsAreRegisteredWhileLoaded) {
    const char* const commands[] = {"vorlanBind", "vorlanCreateProxy"};
    const auto unknown = [](const std::string& command) {
        const vorlanhost::CommandRun r = vorlanhost::run(command);
        return !r.messages.empty() && r.messages.back().text == "Cannot find procedure \"" + command + "\".";
    };
    for (const char* command : commands) EXPECT_FALSE(unknown(command)) << command;
    ok("unloadPlugin vorlan");
    for (const char* command : commands) EXPECT_TRUE(unknown(command)) << command;
    ok(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\"");  // for TearDown
}

TEST_F(PluginTest, UnloadIsRefusedWhileNodesExist) {
    ok("createNode vorlan -name v1");
    EXPECT_FALSE(vorlanhost::run("unloadPlugin vorlan").ok());
    ok("delete v1");
    ok("unloadPlugin vorlan");
    ok(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\"");  // for TearDown
}

// A second build under another file name registers the same names: it must fail at its first
// registration, say why, and leave nothing of itself behind.
TEST_F(PluginTest, SecondBuildUnderTheSameNamesIsRefused) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorlan-second-build";
    std::filesystem::create_directories(dir);
    const std::filesystem::path copy = dir / "vorlanCopy.so";
    std::filesystem::copy_file(VORLAN_PLUGIN_PATH, copy, std::filesystem::copy_options::overwrite_existing);
    vorlanhost::clearMessages();
    const vorlanhost::CommandRun r = vorlanhost::run("loadPlugin \"" + copy.string() + "\"");
    EXPECT_FALSE(r.ok());
    bool said = false;
    for (const auto& m : r.messages)
        said |=
            m.kind == MessageKind::Error &&
            m.text ==
                "vorlan: failed to register vorlan node. Another vorlan plugin build may already be loaded.";
    EXPECT_TRUE(said);
    EXPECT_FALSE(vorlanhost::run("unloadPlugin vorlanCopy").ok()) << "nothing of the copy stays loaded";
    // The first build still works.
    ok("createNode vorlan -name v1");
    std::filesystem::remove_all(dir);
}

// Only the entry points, the API version and the signature block leave the library.
TEST(PluginLibrary, ExportsOnlyWhatTheHostReads) {
    const std::string command = std::string("nm -D --defined-only \"") + VORLAN_PLUGIN_PATH + "\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> names;
    char line[4096];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        const std::size_t last = text.find_last_of(' ');
        std::string name = text.substr(last + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"ADSK_PLUGIN_SIGNATURE", "MApiVersion", "initializePlugin",
                                            "uninitializePlugin"}));
}

}  // namespace
}  // namespace plugintest
