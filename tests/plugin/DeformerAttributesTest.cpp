// The vorlan node's attributes as the host sees them: names, types, defaults, limits and flags,
// read back from a created node through the attribute function sets.
#include <cmath>
#include <limits>

#include <maya/MFnAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>

#include "PluginTestSupport.h"

namespace plugintest {
namespace {

// Stands for no default or no limit, and is compared through same, since NaN does not equal
// itself.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One bit for each flag, so that a row states the whole set and a single comparison also catches a
// flag that is set but not listed.
constexpr unsigned Keyable = 1, Storable = 2, Hidden = 4, Readable = 8, Array = 16;

// What a row expects of one attribute. Numbers are held as double for every type; int and enum
// values convert without loss.
struct Row {
    const char* name;
    const char* shortName;
    const char* type;  // "double", "int", "enum", "float", "mesh", "string", "compound"
    double defaultValue;
    double minimum;  // NaN: none
    double maximum;  // NaN: none
    unsigned flags;
};

// Looks each attribute up by name, so the rows may stand in any order and an attribute without a
// row goes unnoticed. A new attribute needs its row added here by hand.
TEST_F(PluginTest, DeformerAttributesAsDeclared) {
    // A few limits carry meaning: collisionThickness stays above zero with its minimum of 1e-6 and
    // has no maximum, and maxSlide and maxLift start at their minimum of -1. The painted weights
    // are arrays of float, each with a compound list beside it, and are hidden and not keyable.
    const Row rows[] = {
        {"driverMesh", "drv", "mesh", kNone, kNone, kNone, 0},
        {"bindData", "bd", "string", kNone, kNone, kNone, Storable | Hidden | Readable},
        {"normalOffset", "no", "double", 0, kNone, kNone, Keyable | Storable | Readable},
        {"rotationStrength", "rs", "double", 1, 0, 1, Keyable | Storable | Readable},
        {"rotationStability", "rst", "double", 1, 0, 1, Keyable | Storable | Readable},
        {"relaxation", "rlx", "double", 0, 0, 1, Keyable | Storable | Readable},
        {"relaxationIterations", "rli", "int", 4, 1, 32, Keyable | Storable | Readable},
        {"tangentBlend", "tbl", "double", 0, 0, 1, Keyable | Storable | Readable},
        {"collisionScale", "cs", "double", 1, 0, 10, Keyable | Storable | Readable},
        {"collisionStrength", "cst", "double", 0, 0, 1, Keyable | Storable | Readable},
        {"collisionIterations", "ci", "int", 16, 1, 32, Keyable | Storable | Readable},
        {"collisionLift", "cl", "double", 0, 0, 1, Keyable | Storable | Readable},
        {"collisionSlideBias", "csb", "double", 0, 0, 1, Keyable | Storable | Readable},
        {"collisionSoftness", "cso", "double", 0.05, 0, 1, Keyable | Storable | Readable},
        {"collisionThickness", "cth", "double", 0.01, 1e-6, kNone, Keyable | Storable | Readable},
        {"maxSlide", "msl", "double", -1, -1, kNone, Keyable | Storable | Readable},
        {"maxLift", "mlf", "double", -1, -1, kNone, Keyable | Storable | Readable},
        {"attachmentStrength", "ats", "double", 0, 0, 1, Keyable | Storable | Readable},
        {"collisionMode", "cm", "enum", 1, 0, 2, Keyable | Storable | Readable},
        {"spacingWeights", "swt", "float", 1, 0, 1, Storable | Hidden | Readable | Array},
        {"spacingWeightList", "swl", "compound", kNone, kNone, kNone, Storable | Hidden | Readable | Array},
        {"collisionWeights", "cwt", "float", 1, 0, 1, Storable | Hidden | Readable | Array},
        {"collisionWeightList", "cwl", "compound", kNone, kNone, kNone, Storable | Hidden | Readable | Array},
        {"spacingBias", "sbi", "float", 0.5, 0, 1, Storable | Hidden | Readable | Array},
        {"spacingBiasList", "sbl", "compound", kNone, kNone, kNone, Storable | Hidden | Readable | Array},
        {"scaleX", "sx", "double", 1, kNone, kNone, Keyable | Storable | Readable},
        {"scaleY", "sy", "double", 1, kNone, kNone, Keyable | Storable | Readable},
        {"scaleZ", "sz", "double", 1, kNone, kNone, Keyable | Storable | Readable},
    };
    ok("createNode vorlan -name v");
    const MFnDependencyNode node(vorlanhost::findNode("v"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MStatus status;
        const MObject attribute = node.attribute(row.name, &status);
        // A misspelt or missing name ends the test here, before the function sets are used on a
        // null attribute.
        ASSERT_TRUE(status);
        const MFnAttribute fn(attribute);
        EXPECT_EQ(std::string(fn.shortName().asChar()), row.shortName);
        // Gathers the flags in the same bits as the rows. A failure prints plain numbers: 11 is
        // Keyable, Storable and Readable (1 + 2 + 8), and 30 is Storable, Hidden, Readable and
        // Array (2 + 4 + 8 + 16).
        const unsigned flags = (fn.isKeyable() ? Keyable : 0u) | (fn.isStorable() ? Storable : 0u) |
                               (fn.isHidden() ? Hidden : 0u) | (fn.isReadable() ? Readable : 0u) |
                               (fn.isArray() ? Array : 0u);
        EXPECT_EQ(flags, row.flags);
        const std::string type = row.type;
        // Stay NaN for mesh, string and compound rows, which list kNone for all three. A compound
        // row enters none of the branches below and is compared by short name and flags.
        double value = kNone, minimum = kNone, maximum = kNone;
        if (type == "enum") {
            MFnEnumAttribute e(attribute, &status);
            // The function set reports failure when the attribute is of another kind, so this is
            // also the check of the type itself.
            ASSERT_TRUE(status);
            short d = 0, lo = 0, hi = 0;
            e.getDefault(d);
            e.getMin(lo);
            e.getMax(hi);
            value = d;
            minimum = lo;
            maximum = hi;
            // These numbers are one below those of the locator's debugMode, where 0 is Current:
            // the hull is 2 here and 3 there.
            EXPECT_EQ(std::string(e.fieldName(0).asChar()), "Radius");
            EXPECT_EQ(std::string(e.fieldName(1).asChar()), "Capsule");
            EXPECT_EQ(std::string(e.fieldName(2).asChar()), "ConvexHull");
        } else if (type == "double" || type == "int" || type == "float") {
            MFnNumericAttribute n(attribute, &status);
            ASSERT_TRUE(status);
            // Keeps float and double apart, which the values alone would not show, since both are
            // read back as double.
            const MFnNumericData::Type expected = type == "double" ? MFnNumericData::kDouble
                                                  : type == "int"  ? MFnNumericData::kInt
                                                                   : MFnNumericData::kFloat;
            EXPECT_EQ(n.unitType(), expected);
            // A float default is widened to double. The float rows use 0, 0.5 and 1, which are
            // exact in both types; a value such as 0.05 would come back slightly different and
            // fail the exact comparison in same.
            n.getDefault(value);
            // Without a limit the variable keeps its NaN, which is what a row with kNone expects.
            if (n.hasMin()) n.getMin(minimum);
            if (n.hasMax()) n.getMax(maximum);
        } else if (type == "mesh" || type == "string") {
            MFnTypedAttribute t(attribute, &status);
            ASSERT_TRUE(status);
            EXPECT_EQ(t.attrType(), type == "mesh" ? MFnData::kMesh : MFnData::kString);
        }
        // Equal when both are absent or both are exactly the same number. There is no tolerance,
        // so a default changed by the smallest amount shows up.
        auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        EXPECT_TRUE(same(value, row.defaultValue)) << value;
        EXPECT_TRUE(same(minimum, row.minimum)) << minimum;
        EXPECT_TRUE(same(maximum, row.maximum)) << maximum;
    }
}

}  // namespace
}  // namespace plugintest
