// Attribute definitions: defaults, limits and flags as the function sets set them, and array
// plugs addressed by logical and physical index.
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>

#include "HostTestSupport.h"

namespace {

// Holds the function sets, the plugs and the command engine against each other: attributes are
// built with a function set, added to a newly created node, then read through findPlug and, in
// some tests, through getAttr on the same node. A create call also points its function set at the
// new attribute, so setters that follow it change the latest attribute, and the returned MObject
// is what keeps an earlier one reachable.
class Attributes : public hosttest::HostTest {
protected:
    // Creates a node at each call, so a test calls this once and keeps the function set; the
    // commands reach the same node by the name holder.
    MObject node() { return vorlanhost::findNode(one("createNode objectSet -n holder")); }
};

TEST_F(Attributes, DefaultsReadBackThroughPlugs) {
    MFnDependencyNode fn(node());
    MFnNumericAttribute num;
    MFnEnumAttribute en;
    MFnTypedAttribute typed;
    MObject d = num.create("dbl", "d", MFnNumericData::kDouble, 0.25);
    MObject i = num.create("intv", "iv", MFnNumericData::kInt, 4);
    MObject b = num.create("flag", "fl", MFnNumericData::kBoolean, 1);
    MObject f = num.create("flt", "ft", MFnNumericData::kFloat, 0.05);
    // The default is a value, not a position in a list: 1 is given here before the enum has any
    // field, and Capsule takes that value two lines on.
    MObject e = en.create("mode", "md", 1);
    en.addField("Radius", 0);
    en.addField("Capsule", 1);
    MObject s = typed.create("text", "tx", MFnData::kString);
    for (const MObject& a : {d, i, b, f, e, s}) ASSERT_TRUE(fn.addAttribute(a));
    struct Row {
        const char* name;
        double expected;
    };
    // The comparison is exact, so the float row expects 0.05f: single precision holds about
    // 0.0500000007, which differs from the double 0.05 once widened. 0.25 has an exact binary form
    // and needs no such care.
    const Row rows[] = {{"dbl", 0.25}, {"intv", 4}, {"flag", 1}, {"flt", 0.05f}, {"mode", 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MStatus st;
        // asDouble serves every row because integer, boolean and enum plugs convert their value,
        // which lets one table cover five kinds.
        EXPECT_EQ(fn.findPlug(r.name, true, &st).asDouble(), r.expected);
        EXPECT_TRUE(st);
    }
    EXPECT_EQ(fn.findPlug("text", true).asString(), MString(""));
    EXPECT_EQ(en.fieldIndex("Capsule"), 1);
    EXPECT_EQ(en.fieldName(0), MString("Radius"));
    // A field name can't be used twice, even with a value that is still free.
    EXPECT_EQ(en.addField("Radius", 5), MStatus::kInvalidParameter);
    // Command-level reads agree and report integer kinds as integers.
    EXPECT_EQ(one("getAttr holder.intv"), "4");
    EXPECT_EQ(one("getAttr holder.dbl"), "0.25");
    // Reads by the short name, and yields the enum's number rather than its field name Capsule.
    EXPECT_EQ(one("getAttr holder.md"), "1");
}

TEST_F(Attributes, LimitsAndFlagsAreKept) {
    MFnNumericAttribute num;
    MObject a = num.create("weight", "w", MFnNumericData::kDouble, 1.0);
    num.setMin(0.0);
    num.setMax(1.0);
    num.setSoftMax(0.5);
    num.setKeyable(true);
    num.setStorable(false);
    num.setHidden(true);
    num.setArray(true);
    num.setUsesArrayDataBuilder(true);
    // A second function set on the same object shows that the settings live in the attribute, not
    // in the function set that made them.
    MFnNumericAttribute check(a);
    // -1 is none of the expected values, so a getter that succeeds without writing its result is
    // caught.
    double lo = -1, hi = -1, soft = -1;
    EXPECT_TRUE(check.getMin(lo));
    EXPECT_TRUE(check.getMax(hi));
    EXPECT_TRUE(check.getSoftMax(soft));
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 1.0);
    EXPECT_EQ(soft, 0.5);
    // Setting the soft maximum alone must not make a soft minimum appear.
    EXPECT_FALSE(check.hasSoftMin());
    EXPECT_TRUE(check.isKeyable());
    EXPECT_FALSE(check.isStorable());
    EXPECT_TRUE(check.isHidden());
    EXPECT_TRUE(check.isArray());
    EXPECT_TRUE(check.usesArrayDataBuilder());
    // Host defaults for a fresh attribute.
    MObject plain = num.create("plain", "pl", MFnNumericData::kDouble);
    MFnAttribute p(plain);
    EXPECT_TRUE(p.isReadable());
    EXPECT_TRUE(p.isWritable());
    EXPECT_TRUE(p.isConnectable());
    EXPECT_TRUE(p.isStorable());
    EXPECT_FALSE(p.isKeyable());
    EXPECT_FALSE(p.isArray());
    EXPECT_EQ(p.disconnectBehavior(), MFnAttribute::kNothing);
    // Values beyond the limits are stored as given: nodes clamp what they read themselves.
    MFnDependencyNode fn(node());
    ASSERT_TRUE(fn.addAttribute(a));
    // Index 3 is valid because the attribute was made an array before it was added; 1.5 lies above
    // the maximum of 1.0.
    ok("setAttr holder.weight[3] 1.5");
    EXPECT_EQ(fn.findPlug("weight", true).elementByLogicalIndex(3).asDouble(), 1.5);
}

TEST_F(Attributes, NamesMustBeUniqueOnANode) {
    MFnDependencyNode fn(node());
    MFnNumericAttribute num;
    EXPECT_TRUE(fn.addAttribute(num.create("extra", "ex", MFnNumericData::kDouble)));
    // Long and short names are checked separately: here only the long name clashes, in the next
    // case only the short one.
    EXPECT_EQ(fn.addAttribute(num.create("extra", "ex2", MFnNumericData::kDouble)),
              MStatus::kInvalidParameter);
    EXPECT_EQ(fn.addAttribute(num.create("other", "ex", MFnNumericData::kDouble)),
              MStatus::kInvalidParameter);
    // An inherited name ("message") is taken too.
    EXPECT_EQ(fn.addAttribute(num.create("message", "zz", MFnNumericData::kDouble)),
              MStatus::kInvalidParameter);
}

// A compound array like a deformer's per-geometry weight list: list[geometry].values[vertex].
TEST_F(Attributes, CompoundArrayPlugsByLogicalAndPhysicalIndex) {
    MFnNumericAttribute num;
    MObject values = num.create("values", "vl", MFnNumericData::kFloat, 1.0);
    num.setArray(true);
    MFnCompoundAttribute comp;
    MObject list = comp.create("valueList", "vls");
    comp.addChild(values);
    comp.setArray(true);
    MFnDependencyNode fn(node());
    // Adding the parent brings its child along, so values is never added by itself.
    ASSERT_TRUE(fn.addAttribute(list));

    MPlug listPlug = fn.findPlug(list, true);
    EXPECT_TRUE(listPlug.isArray());
    EXPECT_EQ(listPlug.numElements(), 0u);
    // Sparse logical indices; physical order follows the logical order.
    for (unsigned int geometry : {5u, 2u}) {
        // Asking for an element that doesn't exist yet still gives a usable plug; the setFloat
        // calls below are what create the elements.
        MPlug child = listPlug.elementByLogicalIndex(geometry).child(values);
        ASSERT_FALSE(child.isNull());
        // Stores 5.5 under geometry 5 and 2.5 under geometry 2, both exact in a float. Index 7 is
        // set before index 1 so that creation order and logical order differ at this level too.
        ASSERT_TRUE(child.elementByLogicalIndex(7).setFloat(0.5f + geometry));
        ASSERT_TRUE(child.elementByLogicalIndex(1).setFloat(0.25f));
    }
    MIntArray indices;
    EXPECT_EQ(listPlug.getExistingArrayAttributeIndices(indices), 2u);
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 5);
    EXPECT_EQ(listPlug.elementByPhysicalIndex(1).logicalIndex(), 5u);
    MStatus st;
    // Two elements exist, so physical indices 0 and 1 are valid and 2 is the first one past the
    // end.
    listPlug.elementByPhysicalIndex(2, &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter);

    // The compound has one child, so child(0) names the same plug as child(values) above.
    MPlug five = listPlug.elementByLogicalIndex(5).child(0);
    EXPECT_EQ(five.elementByLogicalIndex(7).asFloat(), 5.5f);
    EXPECT_EQ(five.elementByPhysicalIndex(0).logicalIndex(), 1u);
    // A missing element reads as the default and is not created by reading.
    EXPECT_EQ(five.elementByLogicalIndex(3).asFloat(), 1.0f);
    // Still only the elements 1 and 7, after the read of element 3.
    EXPECT_EQ(five.numElements(), 2u);
    EXPECT_EQ(MString(five.elementByLogicalIndex(7).name()), MString("holder.valueList[5].values[7]"));
    EXPECT_EQ(one("getAttr holder.valueList[5].values[7]"), "5.5");
    EXPECT_EQ(one("getAttr -size holder.valueList[2].values"), "2");
}

}  // namespace
