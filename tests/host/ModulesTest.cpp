// Plug-ins installed as modules: the .mod file's entries decide which plug-in folders the host
// searches, and loadPlugin finds a plug-in by its name there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "session/Modules.h"
#include "support/ScratchDir.h"

namespace {

using Folders = std::vector<std::string>;

// Works on text alone: "/mods" stands for the folder holding the .mod file, and none of the
// folders named here has to exist.
TEST(Modules, EntriesGiveTheirPlugInFolders) {
    struct Row {
        const char* name;
        const char* text;
        Folders expected;
    };
    // Relative paths start at the .mod file's folder, so "../shared/vorlan" under /mods becomes
    // /shared/vorlan. A "plug-ins:" line replaces the default folder, while MAYA_PLUG_IN_PATH
    // lines add to it: "+:=" takes its value relative to the module root (/opt/v/extra), "+=" as
    // written (/abs).
    const Row rows[] = {
        {"plain entry, module beside the file", "+ vorlan 1.1.0 .\n", {"/mods/plug-ins"}},
        {"conditions of this host",
         "+ MAYAVERSION:2024 PLATFORM:linux vorlan 1.1.0 /opt/vorlan\n",
         {"/opt/vorlan/plug-ins"}},
        {"another release", "+ MAYAVERSION:2023 vorlan 1.1.0 .\n", {}},
        {"another platform", "+ PLATFORM:win64 vorlan 1.1.0 .\n", {}},
        {"disabled entry", "- vorlan 1.1.0 .\n", {}},
        {"relative path", "+ vorlan 1.1.0 ../shared/vorlan\n", {"/shared/vorlan/plug-ins"}},
        {"path with a space", "+ vorlan 1.1.0 /opt/my tools\n", {"/opt/my tools/plug-ins"}},
        {"comments and blank lines", "# studio modules\n\n+ vorlan 1.1.0 .\n", {"/mods/plug-ins"}},
        {"moved plug-in folder", "+ vorlan 1.1.0 .\nplug-ins: lib/linux\n", {"/mods/lib/linux"}},
        {"added folders",
         "+ vorlan 1.1.0 /opt/v\nMAYA_PLUG_IN_PATH +:= extra\nMAYA_PLUG_IN_PATH += /abs\n",
         {"/opt/v/plug-ins", "/opt/v/extra", "/abs"}},
        {"other variables are not plug-in folders",
         "+ vorlan 1.1.0 .\nPATH +:= bin\nVORLAN_X = 1\n",
         {"/mods/plug-ins"}},
        {"lines under a skipped entry do not leak",
         "+ MAYAVERSION:2023 a 1 /a\nMAYA_PLUG_IN_PATH += /x\n",
         {}},
        {"entries in order, each with its own lines",
         "+ a 1 /a\nMAYA_PLUG_IN_PATH += /x\n+ MAYAVERSION:2019 b 1 /b\nplug-ins: p\n+ c 1 /c\n",
         {"/a/plug-ins", "/x", "/c/plug-ins"}},
        {"an entry without its path is ignored", "+ vorlan 1.1.0\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Whole lists are compared, so a wrong order or a repeated folder fails too.
        EXPECT_EQ(vorlanhost::modulePlugInFolders(row.text, "/mods"), row.expected);
    }
}

// Restores an environment variable when it goes.
class EnvironmentVariable {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object. String
    // literals do.
    explicit EnvironmentVariable(const char* name) : name_(name) {
        // The value is copied because a later setenv may invalidate what getenv returned. had_
        // tells a variable that was unset from one that was set but empty.
        if (const char* value = std::getenv(name)) saved_ = value, had_ = true;
    }
    ~EnvironmentVariable() {
        if (had_)
            ::setenv(name_, saved_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Changes the environment of the whole process, which is why the method can be const.
    void set(const std::string& value) const { ::setenv(name_, value.c_str(), 1); }
    void unset() const { ::unsetenv(name_); }

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

class ModuleLoading : public hosttest::HostTest {
protected:
    // Covers a test that stopped before its own unload. The scene is emptied first so that no node
    // still uses the plug-in, and run() is used instead of ok() because the plug-in is often
    // unloaded already.
    void TearDown() override {
        vorlanhost::newScene();
        vorlanhost::run("unloadPlugin hostTestPlugin");
    }
};

TEST_F(ModuleLoading, APlugInIsFoundByNameInItsModule) {
    // Both guards are made before the first ASSERT, so the environment is restored even when the
    // test returns early.
    const EnvironmentVariable modulePath("MAYA_MODULE_PATH");
    const EnvironmentVariable plugInPath("MAYA_PLUG_IN_PATH");
    const vorlan::testing::ScratchDir dir;
    // mkdir makes one level at a time, so the module folder has to come before its plug-ins
    // folder.
    ASSERT_EQ(::mkdir(dir.file("testmodule").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("testmodule/plug-ins").c_str(), 0755), 0);
    // A link gives the built plug-in the file name that the search looks for. The path query below
    // must report this link, not its target.
    ASSERT_EQ(::symlink(VORLAN_TEST_PLUGIN, dir.file("testmodule/plug-ins/hostTestPlugin.so").c_str()), 0);
    // A module for another release comes first and must not be taken.
    dir.write("a_old.mod", "+ MAYAVERSION:2020 testmodule 0.1 /nowhere\n");
    dir.write("testmodule.mod", "+ MAYAVERSION:2024 PLATFORM:linux testmodule 1.0 testmodule\n");
    // Leaves the module as the way to find the plug-in, so a folder set in the caller's
    // environment cannot make the test pass.
    plugInPath.unset();

    // The missing folder in front must be passed over without stopping the search.
    modulePath.set("/does/not/exist:" + dir.path());
    EXPECT_EQ(one("loadPlugin hostTestPlugin"), "hostTestPlugin");
    EXPECT_EQ(one("pluginInfo -query -path hostTestPlugin"),
              dir.file("testmodule/plug-ins/hostTestPlugin.so"));
    EXPECT_EQ(one("pluginInfo -query -loaded hostTestPlugin"), "1");
    ok("unloadPlugin hostTestPlugin");
    // An unloaded plug-in can still be queried and answers 0, here through the short flags.
    EXPECT_EQ(one("pluginInfo -q -l hostTestPlugin"), "0");

    // Without the module on the path the name is not found.
    modulePath.unset();
    // The earlier successful load must not leave the folder behind for later searches.
    EXPECT_FALSE(vorlanhost::run("loadPlugin hostTestPlugin").ok());
}

}  // namespace
