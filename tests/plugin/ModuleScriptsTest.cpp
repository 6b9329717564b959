// What the installed module's scripts say about the plug-in must hold for the plug-in: the
// Attribute Editor templates name only attributes their node has and show every keyable one
// (or hide it on purpose), and the plug-in registers the menu procedures the scripts define.
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>

#include <fstream>
#include <set>
#include <sstream>

#include "PluginTestSupport.h"
#include "VorlanVersion.h"

namespace plugintest {
namespace {

std::string readScript(const std::string& name) {
    std::ifstream in(std::string(VORLAN_MODULE_SCRIPTS) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The attribute names of a template's `editorTemplate -<flag> "name"` lines. (Plain string
// search: std::regex trips GCC 12's uninitialised-use warning in sanitizer builds.)
std::set<std::string> templateNames(const std::string& script, const std::string& flag) {
    std::set<std::string> names;
    const std::string prefix = "editorTemplate -" + flag + " \"";
    for (std::size_t at = script.find(prefix); at != std::string::npos; at = script.find(prefix, at + 1)) {
        const std::size_t start = at + prefix.size();
        const std::size_t end = script.find('"', start);
        if (end != std::string::npos) names.insert(script.substr(start, end - start));
    }
    return names;
}

// Every attribute of a new node of `type`, and the keyable ones.
void collectAttributes(const std::string& type, std::set<std::string>& all, std::set<std::string>& keyable) {
    const vorlanhost::CommandRun created = vorlanhost::run("createNode " + type);
    ASSERT_TRUE(created.ok() && created.result.size() == 1) << "createNode " << type;
    MFnDependencyNode fn(vorlanhost::findNode(created.result[0]));
    for (unsigned int i = 0; i < fn.attributeCount(); ++i) {
        MFnAttribute attribute(fn.attribute(i));
        all.insert(attribute.name().asChar());
        if (attribute.isKeyable()) keyable.insert(attribute.name().asChar());
    }
}

TEST_F(PluginTest, AttributeEditorTemplatesMatchTheirNodes) {
    struct Row {
        const char* script;
        const char* nodeType;
        // A built-in type whose attributes the host's own template sections already show for
        // every node of its kind (a shape's visibility, ...), or null.
        const char* hostShown;
    };
    const Row rows[] = {
        {"AEvorlanTemplate.mel", "vorlan", nullptr},
        {"AEvorlanDebugLocatorTemplate.mel", "vorlanDebugLocator", "mesh"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        const std::string script = readScript(row.script);
        ASSERT_FALSE(script.empty()) << "no script " << row.script;
        EXPECT_NE(script.find(std::string("global proc AE") + row.nodeType + "Template(string $nodeName)"),
                  std::string::npos);
        const std::set<std::string> shown = templateNames(script, "addControl");
        const std::set<std::string> hidden = templateNames(script, "suppress");
        EXPECT_FALSE(shown.empty());

        vorlanhost::newScene();
        std::set<std::string> keyable, all, host;
        collectAttributes(row.nodeType, all, keyable);
        if (row.hostShown) {
            std::set<std::string> hostKeyable;
            collectAttributes(row.hostShown, host, hostKeyable);
        }
        for (const std::string& name : host) keyable.erase(name);
        for (const std::string& name : shown)
            EXPECT_TRUE(all.count(name)) << "shown but no such attribute: " << name;
        for (const std::string& name : hidden)
            EXPECT_TRUE(all.count(name)) << "hidden but no such attribute: " << name;
        for (const std::string& name : keyable)
            EXPECT_TRUE(shown.count(name) || hidden.count(name))
                << "keyable but not in the template: " << name;
        if (std::string(row.nodeType) == "vorlan") {
            EXPECT_TRUE(hidden.count("bindData"));
        }
    }
}

// The menu's procedures, which the scripts define, are what the plug-in registers, and the
// plug-in says it has the project's version.
TEST_F(PluginTest, RegistersTheModulesMenuAndItsVersion) {
    const vorlanhost::PluginUi ui = vorlanhost::pluginUi("vorlan");
    EXPECT_EQ(ui.creation, "vorlanCreateMenu");
    EXPECT_EQ(ui.deletion, "vorlanDeleteMenu");
    for (const std::string& proc : {ui.creation, ui.deletion})
        EXPECT_NE(readScript(proc + ".mel").find("global proc " + proc + "()"), std::string::npos) << proc;
    const std::string menu = readScript("vorlanCreateMenu.mel");
    for (const char* entry : {"\"Bind\"", "\"Create Proxy\"", "\"Debug Draw\"", "\"Contact Report\""})
        EXPECT_NE(menu.find(std::string("-label ") + entry), std::string::npos) << entry;
    EXPECT_EQ(ok("pluginInfo -query -version vorlan"), std::vector<std::string>{VORLAN_VERSION});
}

}  // namespace
}  // namespace plugintest
