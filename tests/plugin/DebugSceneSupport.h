// A creature in the scene with a vorlan deformer on its scales, for the tests of the debug
// locator, its readers, its drawing, the contact report and the debug command.
#pragma once

#include <string>

#include <vorlanhost/Viewport.h>

#include "PluginTestSupport.h"

namespace plugintest {

class DebugScene : public PluginTest {
protected:
    // Draw overrides and their data go before the plug-in that made them.
    void TearDown() override {
        vorlanhost::resetViewport();
        PluginTest::TearDown();
    }

    // Body "body" and scales "scales" in the scene, a vorlan node "vd" on the scales holding
    // `text`, driven by the body's world mesh. With twoMeshes the node also drives a copy of the
    // scales, "scales2", moved 5 along x.
    static void buildScene(const Creature& c, const std::string& text, bool twoMeshes = false) {
        addMesh("body", c.body);
        addMesh("scales", c.scales);
        if (twoMeshes) {
            addMesh("scales2", c.scales);
            ok("setAttr scales2.translate 5 0 0");
        }
        ok(std::string("deformer -type vorlan -name vd scales") + (twoMeshes ? " scales2" : ""));
        ASSERT_TRUE(plugOf("vd", "bindData").setString(text.c_str()));
        ok("connectAttr bodyShape.worldMesh[0] vd.driverMesh");
    }
    static void buildScene(const Creature& c) { buildScene(c, c.bindText); }

    // A locator shape `name`Shape under transform `name`, linked to `deformer` when given.
    static MObject addLocator(const std::string& name, const std::string& deformer = "vd") {
        ok("createNode transform -name " + name);
        ok("createNode vorlanDebugLocator -name " + name + "Shape -parent " + name);
        if (!deformer.empty()) ok("connectAttr " + deformer + ".message " + name + "Shape.vorlanNode");
        return vorlanhost::findNode(name + "Shape");
    }
};

}  // namespace plugintest
