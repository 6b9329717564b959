// The vorlanDebugLocator node as the host sees it: a locator under a transform whose attributes,
// in creation order, carry the names, defaults and limits users script against.
#include <cmath>
#include <limits>

#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>

#include "PluginTestSupport.h"

namespace plugintest {
namespace {

// Marks a value that an attribute does not have. NaN cannot be confused with a real limit such as
// 0, but it is unequal even to itself, so comparisons have to go through the lambda same below.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

TEST_F(PluginTest, DebugLocatorAttributesAsDeclared) {
    // The expected attribute in the terms users meet: both names, the type, and the default and
    // limits, all held as double so that enum, bool and double share one comparison.
    struct Row {
        const char* name;
        const char* shortName;
        const char* type;  // "message", "enum", "bool", "double"
        double defaultValue;
        double minimum, maximum;  // NaN: none
    };
    const Row rows[] = {
        {"vorlanNode", "vln", "message", kNone, kNone, kNone},
        {"debugMode", "dm", "enum", 0, 0, 4},
        {"showEdges", "se", "bool", 1, kNone, kNone},
        {"showCenters", "sc", "bool", 1, kNone, kNone},
        {"showAxes", "sa", "bool", 1, kNone, kNone},
        {"showCollision", "sco", "bool", 1, kNone, kNone},
        {"showLift", "slf", "bool", 0, kNone, kNone},
        {"useResultMeshCenters", "urmc", "bool", 1, kNone, kNone},
        {"solveCollisionDebug", "scd", "bool", 0, kNone, kNone},
        {"xray", "xr", "bool", 0, kNone, kNone},
        {"lineWidth", "lw", "double", 2.0, 0.5, 6.0},
        {"centerSize", "csz", "double", 0.2, 0.0, 2.0},
        {"vectorScale", "vs", "double", 1.0, 0.0, 50.0},
        {"opacity", "op", "double", 0.85, 0.1, 1.0},
    };
    const std::vector<std::string> created = ok("createNode vorlanDebugLocator -name dbgShape");
    ASSERT_FALSE(created.empty());
    const MFnDependencyNode node(vorlanhost::findNode("dbgShape"));
    EXPECT_EQ(std::string(node.typeName().asChar()), "vorlanDebugLocator");
    // Maya identifies a node type by this number in binary scene files, so it has to stay the same
    // for saved scenes to load.
    EXPECT_EQ(node.typeId().id(), 0x140549u);
    // The plug-in's attributes come after the locator's own, in the order of the rows.
    const unsigned int count = node.attributeCount();
    // The subtraction below is unsigned and would wrap around if the node had fewer attributes
    // than there are rows.
    ASSERT_GE(count, std::size(rows));
    // Counts back from the end, so the number of inherited attributes does not matter: with 20 in
    // all and 14 rows, first is 6 and the last row reads index 19. An attribute added at the end
    // without a row shifts the window by one, and the names no longer match.
    const unsigned int first = count - static_cast<unsigned int>(std::size(rows));
    for (unsigned int i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const MObject attribute = node.attribute(first + i);
        const MFnAttribute fn(attribute);
        EXPECT_EQ(std::string(fn.name().asChar()), row.name);
        EXPECT_EQ(std::string(fn.shortName().asChar()), row.shortName);
        const std::string type = row.type;
        EXPECT_EQ(fn.isKeyable(), type != "message");
        EXPECT_EQ(fn.isStorable(), type != "message");
        // Start as absent. A message attribute leaves all three so, and a limit is filled in only
        // when the attribute has one, so an unexpected limit fails as well as a missing one.
        double value = kNone, minimum = kNone, maximum = kNone;
        if (type == "enum") {
            MFnEnumAttribute e(attribute);
            short d = 0, lo = 0, hi = 0;
            e.getDefault(d);
            e.getMin(lo);
            e.getMax(hi);
            value = d;
            minimum = lo;
            maximum = hi;
            const char* fields[] = {"Current", "Radius", "Capsule", "ConvexHull", "All"};
            // The order is part of the contract, because scripts and scenes set debugMode by
            // number: 0 must stay Current and 4 All.
            for (short f = 0; f < 5; ++f) EXPECT_EQ(std::string(e.fieldName(f).asChar()), fields[f]);
        } else if (type != "message") {
            MFnNumericAttribute n(attribute);
            EXPECT_EQ(n.unitType(), type == "bool" ? MFnNumericData::kBoolean : MFnNumericData::kDouble);
            n.getDefault(value);
            if (n.hasMin()) n.getMin(minimum);
            if (n.hasMax()) n.getMax(maximum);
        }
        // Treats two NaNs as equal, meaning both absent; real values must match exactly.
        auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        EXPECT_TRUE(same(value, row.defaultValue)) << value;
        EXPECT_TRUE(same(minimum, row.minimum)) << minimum;
        EXPECT_TRUE(same(maximum, row.maximum)) << maximum;
    }
    // A locator is a shape: createNode gave it a transform.
    EXPECT_EQ(MFnDagNode(vorlanhost::findNode("dbgShape")).parentCount(), 1u);
}

}  // namespace
}  // namespace plugintest
