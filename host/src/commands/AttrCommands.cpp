// Built-in commands about attributes: setAttr, getAttr, connectAttr, disconnectAttr,
// listConnections.
#include <maya/MDGModifier.h>

#include <cmath>
#include <set>

#include "commands/BuiltinCommand.h"
#include "scene/Evaluation.h"
#include "scene/Graph.h"
#include "scene/NumericValue.h"
#include "scene/PlugText.h"

namespace vorlanhost {
namespace {

// Tries the on/off words first, then a plain number, then, if the attribute is an enum, its field
// names. For an enum whose field "red" has the value 2, both "2" and "red" give 2.0. When nothing
// matches, out keeps its old value; a null attribute just skips the field names.
bool readNumber(const std::string& text, const AttrDef* a, double& out) {
    // The comma operator stores the value in out first and then makes the return value true.
    if (text == "true" || text == "on" || text == "yes") return out = 1.0, true;
    if (text == "false" || text == "off" || text == "no") return out = 0.0, true;
    const MString s(text.c_str());
    if (s.isDouble()) return out = s.asDouble(), true;
    if (a && a->kind == AttrKind::Enum)
        for (const auto& f : a->enumFields)
            if (f.first == text) return out = f.second, true;
    return false;
}

// setAttr plug value... [-type typeName]. Numeric compounds take one value per child.
class SetAttrCmd : public MPxCommand {
public:
    static void* creator() { return new SetAttrCmd; }
    bool isUndoable() const override { return true; }
    // Resolves the plug, refuses what cannot be written, then queues the new values in modifier_
    // and runs it. The refusals all come before modifier_.doIt(), so a command that ends in one of
    // them has changed nothing in the scene.
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("setAttr", args, {{"type", "type", 1}, {"s", "size", 1}}, a))
            return MStatus::kInvalidParameter;
        if (a.objects.empty()) return commandError("setAttr", "Not enough objects or values.");
        PlugRef ref;
        std::string error;
        if (!parsePlug(a.objects[0], ref, &error)) return commandError("setAttr", error);
        const MPlug plug(ref.node->object(), ref.path);
        const std::string name = plugName(*ref.node, ref.path);
        if (!pathComplete(ref.path)) return commandError("setAttr", "'" + name + "' needs an element index.");
        const AttrDef* attr = ref.path.back().attr;
        // incoming is keyed by destination path, so a hit means another plug already supplies this
        // value.
        if (ref.node->incoming.count(ref.path))
            return commandError(
                "setAttr", "The attribute '" + name + "' is locked or connected and cannot be modified.");
        if (!attr->writable) return commandError("setAttr", "The attribute '" + name + "' is not writable.");
        // The first object is the plug; whatever follows it is taken as values.
        std::vector<std::string> values(a.objects.begin() + 1, a.objects.end());
        // A negative index on the last step stands for the whole array and not for one of its
        // elements.
        if (attr->array && ref.path.back().index < 0) {
            // "-size n" alone only announces a size; this host creates elements when written.
            if (values.empty() && a.has("size")) return MStatus::kSuccess;
            return commandError("setAttr", "'" + name + "' is an array: give an element index.");
        }
        // The attribute's own kind decides how the values are read; the -type flag is accepted but
        // does not steer it. A string attribute takes its single value as it is, without passing
        // through readNumber.
        if (attr->kind == AttrKind::Typed && attr->dataType == MFnData::kString) {
            if (values.size() != 1) return commandError("setAttr", "'" + name + "' takes one string value.");
            modifier_.newPlugValueString(plug, MString(values[0].c_str()));
            return modifier_.doIt();
        }
        // One target plug per expected value: a numeric compound with three children gives three
        // targets, a plain number gives one, and both then share the loop below.
        std::vector<MPlug> targets;
        if (attr->kind == AttrKind::Compound && attr->numericCompound) {
            for (unsigned int i = 0; i < attr->children.size(); ++i) targets.push_back(plug.child(i));
        } else if (attr->components() == 1) {
            targets.push_back(plug);
        } else {
            return commandError("setAttr", "'" + name + "' cannot be set from command values by this host.");
        }
        // The counts must agree before the loop starts, because it indexes values by the position
        // in targets.
        if (values.size() != targets.size())
            return commandError("setAttr", "'" + name + "' takes " + std::to_string(targets.size()) +
                                               " value(s), got " + std::to_string(values.size()) + ".");
        for (size_t i = 0; i < targets.size(); ++i) {
            double v;
            // A bad value stops the command while the earlier ones are only queued. With the
            // values 1, x and 3 the error names element 2, and the first child keeps its old value
            // too.
            if (!readNumber(values[i], targets[i].path().back().attr, v))
                return commandError("setAttr", "Error reading data element number " + std::to_string(i + 1) +
                                                   ": " + values[i]);
            // Angles are given in degrees and kept in radians.
            if (targets[i].path().back().attr->angle) v = toRadians(v);
            modifier_.newPlugValueDouble(targets[i], v);
        }
        return modifier_.doIt();
    }
    // The modifier remembers what it did, so undo and redo need neither the arguments nor another
    // look-up of the plug.
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }

private:
    // Filled once by doIt and kept as long as the command, since undoIt and redoIt work from it.
    MDGModifier modifier_;
};

// The type name getAttr -type gives, as the host names its attribute types.
std::string typeName(const AttrDef& attr) {
    // Each kind but Numeric returns from this switch; Numeric breaks out and is named by its
    // numeric type in the second one.
    switch (attr.kind) {
        case AttrKind::Enum:
            return "enum";
        case AttrKind::Message:
            return "message";
        case AttrKind::Matrix:
            return "matrix";
        case AttrKind::Typed:
            switch (attr.dataType) {
                case MFnData::kString:
                    return "string";
                case MFnData::kMesh:
                    return "mesh";
                case MFnData::kMatrix:
                    return "matrix";
                case MFnData::kDoubleArray:
                    return "doubleArray";
                case MFnData::kIntArray:
                    return "Int32Array";
                case MFnData::kPointArray:
                    return "pointArray";
                case MFnData::kVectorArray:
                    return "vectorArray";
                case MFnData::kStringArray:
                    return "stringArray";
                default:
                    return "data";
            }
        case AttrKind::Compound:
            // A numeric compound is named after its first child and the number of children, so
            // three double children give "double3". The children are taken to be of one type, as
            // only the first is asked. A compound that is not numeric, or has no children, falls
            // through to the general name.
            if (attr.numericCompound && !attr.children.empty())
                return typeName(*attr.children[0]) + std::to_string(attr.children.size());
            return "TdataCompound";
        case AttrKind::Numeric:
            break;
    }
    switch (attr.numericType) {
        case MFnNumericData::kBoolean:
            return "bool";
        case MFnNumericData::kByte:
            return "byte";
        case MFnNumericData::kChar:
            return "char";
        case MFnNumericData::kShort:
        case MFnNumericData::k2Short:
        case MFnNumericData::k3Short:
            // The count is added only above one: a single short is "short", one with three
            // components is "short3". Long, float and double follow the same pattern.
            return "short" + std::string(attr.components() > 1 ? std::to_string(attr.components()) : "");
        case MFnNumericData::kLong:
        case MFnNumericData::k2Long:
        case MFnNumericData::k3Long:
            return "long" + std::string(attr.components() > 1 ? std::to_string(attr.components()) : "");
        case MFnNumericData::kInt64:
            return "int64";
        case MFnNumericData::kFloat:
        case MFnNumericData::k2Float:
        case MFnNumericData::k3Float:
            return "float" + std::string(attr.components() > 1 ? std::to_string(attr.components()) : "");
        // Any numeric type without a case of its own is reported as a double, with its component
        // count if there is more than one.
        default:
            return "double" + std::string(attr.components() > 1 ? std::to_string(attr.components()) : "");
    }
}

// A number as getAttr shows it: degrees for angles.
double shown(const AttrDef& attr, double value) {
    return attr.angle ? toDegrees(value) : value;
}

// Decides whether getAttr gives a value back as a double or as an integer. An angle counts as
// floating whatever its numeric type, because its value in degrees may have a fraction.
bool isFloating(const AttrDef& attr) {
    return attr.angle || attr.numericType == MFnNumericData::kFloat ||
           attr.numericType == MFnNumericData::kDouble;
}

// getAttr plug [-size] [-type] [-asString]: numbers (integer kinds as integers, angles in
// degrees), strings, numeric compounds, matrices and the elements of a numeric array as arrays;
// -asString gives an enum's field name; -type the attribute's type name.
class GetAttrCmd : public MPxCommand {
public:
    static void* creator() { return new GetAttrCmd; }
    // The checks run from the most special request to the plain number at the end, and each branch
    // sets the result and returns. A new kind of value therefore needs its branch before the test
    // that turns away everything without exactly one component.
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("getAttr", args, {{"s", "size", -1}, {"typ", "type", -1}, {"as", "asString", -1}}, a))
            return MStatus::kInvalidParameter;
        if (a.objects.size() != 1) return commandError("getAttr", "expects one attribute.");
        PlugRef ref;
        std::string error;
        if (!parsePlug(a.objects[0], ref, &error)) return commandError("getAttr", error);
        MPlug plug(ref.node->object(), ref.path);
        const AttrDef* attr = ref.path.back().attr;
        // -size and -type are answered before the path is tested for missing indices, since the
        // type can be told without picking an element. If both flags are given, -size wins.
        if (a.flag("size", false)) {
            if (!plug.isArray()) return commandError("getAttr", "-size needs an array attribute.");
            setResult(static_cast<int>(plug.evaluateNumElements()));
            return MStatus::kSuccess;
        }
        if (a.flag("type", false)) {
            setResult(MString(typeName(*attr).c_str()));
            return MStatus::kSuccess;
        }
        if (!pathComplete(ref.path))
            return commandError("getAttr",
                                "'" + a.objects[0] + "' is inside an array: give an element index.");
        if (attr->array && ref.path.back().index < 0) {
            // Elements with several components would lose their grouping in one flat list, so
            // those need an explicit index.
            if (attr->components() != 1)
                return commandError("getAttr", "'" + a.objects[0] + "' is an array: give an element index.");
            // A numeric array reads as the values of its elements.
            MDoubleArray out;
            // Called for its effect and not for its result: numElements does not evaluate the
            // plug, so without this the loop could miss elements that evaluation creates.
            plug.evaluateNumElements();
            // Physical indices run without gaps over the elements that exist. An array with
            // elements at logical indices 0 and 5 therefore gives two values, and the result does
            // not show which indices they came from.
            for (unsigned int i = 0; i < plug.numElements(); ++i)
                out.append(shown(*attr, plug.elementByPhysicalIndex(i).asDouble()));
            setResult(out);
            return MStatus::kSuccess;
        }
        if (attr->kind == AttrKind::Typed && attr->dataType == MFnData::kString) {
            setResult(plug.asString());
            return MStatus::kSuccess;
        }
        if (attr->kind == AttrKind::Compound && attr->numericCompound) {
            MDoubleArray out;
            // Each child is converted by its own attribute, so only the children that are angles
            // turn into degrees.
            for (unsigned int i = 0; i < attr->children.size(); ++i)
                out.append(shown(*attr->children[i], plug.child(i).asDouble()));
            setResult(out);
            return MStatus::kSuccess;
        }
        if (attr->kind == AttrKind::Matrix) {
            MDoubleArray out;
            const MMatrix m = plug.asMDataHandle().asMatrix();
            // Flattens the matrix row by row: i = 6 reads row 1, column 2.
            for (int i = 0; i < 16; ++i) out.append(m[i / 4][i % 4]);
            setResult(out);
            return MStatus::kSuccess;
        }
        if (attr->components() != 1)
            return commandError("getAttr",
                                "the value of '" + a.objects[0] + "' cannot be returned by this host.");
        const double v = shown(*attr, plug.asDouble());
        if (a.flag("asString", false)) {
            std::string text;
            // Looks for the enum field with this value. The text.empty() test keeps the first
            // match when several fields share one value.
            for (const auto& f : attr->enumFields)
                if (attr->kind == AttrKind::Enum && f.second == static_cast<short>(v) && text.empty())
                    text = f.first;
            // An attribute that is not an enum, or an enum value without a named field, comes back
            // as the number in text form.
            if (text.empty()) {
                MString number;
                // The cast to long drops any fraction, so an integer kind is written as a whole
                // number.
                isFloating(*attr) ? number.set(v) : number.set(static_cast<double>(static_cast<long>(v)));
                text = number.str();
            }
            setResult(MString(text.c_str()));
            return MStatus::kSuccess;
        }
        // The argument's type picks the setResult overload, so the two calls cannot be folded into
        // one conditional expression: that would turn the integer into a double.
        if (isFloating(*attr))
            setResult(v);
        else
            setResult(static_cast<int>(v));
        return MStatus::kSuccess;
    }
};

// connectAttr source destination [-f]; disconnectAttr source destination.
class ConnectAttrCmd : public MPxCommand {
public:
    // One class serves both commands; connect_ is fixed here and selects the branch in doIt and
    // the name used in messages.
    explicit ConnectAttrCmd(bool connect) : connect_(connect) {}
    // The command table stores a creator that takes no arguments, so each mode needs its own
    // function to pass the flag.
    static void* connectCreator() { return new ConnectAttrCmd(true); }
    static void* disconnectCreator() { return new ConnectAttrCmd(false); }
    bool isUndoable() const override { return true; }
    // Both modes only queue steps in modifier_ until its doIt runs, so an error returned before
    // that point leaves the existing connections alone.
    MStatus doIt(const MArgList& args) override {
        const std::string cmd = connect_ ? "connectAttr" : "disconnectAttr";
        ParsedArgs a;
        if (!parseArgs(cmd, args, {{"f", "force", 0}}, a)) return MStatus::kInvalidParameter;
        if (a.objects.size() != 2) return commandError(cmd, "expects a source and a destination plug.");
        PlugRef src, dst;
        std::string error;
        if (!parsePlug(a.objects[0], src, &error) || !parsePlug(a.objects[1], dst, &error))
            return commandError(cmd, error);
        const MPlug s(src.node->object(), src.path), d(dst.node->object(), dst.path);
        if (!connect_) {
            // A destination has at most one incoming entry, which records its source.
            // Disconnecting requires that entry to match both the node and the path given, so
            // naming the wrong source fails and does not cut some other connection.
            const auto it = dst.node->incoming.find(dst.path);
            if (it == dst.node->incoming.end() || it->second.node != src.node || it->second.path != src.path)
                return commandError(
                    cmd, "No connection from '" + a.objects[0] + "' to '" + a.objects[1] + "' to delete.");
            modifier_.disconnect(s, d);
            return modifier_.doIt();
        }
        const auto existing = dst.node->incoming.find(dst.path);
        if (existing != dst.node->incoming.end()) {
            // Repeating an existing connection is an error even with -force, as this test comes
            // before the one for the flag.
            if (existing->second.node == src.node && existing->second.path == src.path)
                return commandError(cmd,
                                    "'" + a.objects[0] + "' is already connected to '" + a.objects[1] + "'.");
            if (!a.has("force"))
                return commandError(cmd, "'" + a.objects[1] + "' already has an incoming connection from '" +
                                             plugName(*existing->second.node, existing->second.path) + "'.");
            // Queued ahead of the new connection because the destination has to be free first.
            // Being in the same modifier, both steps are undone together, which brings the old
            // connection back.
            modifier_.disconnect(MPlug(existing->second.node->object(), existing->second.path), d);
        }
        // Runs after the disconnect has been queued but before anything is applied, so a refused
        // pair still keeps its old connection.
        if (!canConnect(src, dst, &error)) return commandError(cmd, error);
        modifier_.connect(s, d);
        const MStatus st = modifier_.doIt();
        if (!st) {
            // With -force the disconnect may already have happened when the connect fails; undoing
            // takes back what was done.
            modifier_.undoIt();
            return commandError(cmd, "cannot connect '" + a.objects[0] + "' to '" + a.objects[1] + "'.");
        }
        // The message is built from the resolved plugs, so it may spell the names differently from
        // the arguments.
        setResult(MString(
            ("Connected " + plugName(*src.node, src.path) + " to " + plugName(*dst.node, dst.path) + ".")
                .c_str()));
        return st;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }

private:
    bool connect_;
    MDGModifier modifier_;
};

// listConnections [-s b] [-d b] [-p b] [-type t] [-c b] objects: the other ends of every
// connection of the named nodes or plugs (an array plug includes its elements and children),
// sources first for each plug, duplicates kept.
class ListConnectionsCmd : public MPxCommand {
public:
    static void* creator() { return new ListConnectionsCmd; }
    // Walks the connections of each named node, works out which end belongs to that node, and
    // reports the opposite end if the flags and the type filter let it through. An unknown name
    // stops the whole command without a result, even if earlier names were found.
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("listConnections", args,
                       {{"s", "source", -1},
                        {"d", "destination", -1},
                        {"p", "plugs", -1},
                        {"t", "type", 1},
                        {"c", "connections", -1},
                        {"sh", "shapes", -1}},
                       a))
            return MStatus::kInvalidParameter;
        // Both directions are on unless switched off, so a call without flags lists sources and
        // destinations alike.
        const bool wantSrc = a.flag("source", true), wantDst = a.flag("destination", true);
        const bool plugs = a.flag("plugs", false), pairs = a.flag("connections", false);
        const std::string type = a.value("type");
        std::vector<std::string> names = a.objects;
        // Without arguments the command works on the active selection.
        if (names.empty()) {
            MSelectionList sel;
            MGlobal::getActiveSelectionList(sel);
            MStringArray strings;
            sel.getSelectionStrings(strings);
            for (const MString& s : strings) names.push_back(s.str());
        }
        MStringArray out;
        for (const std::string& name : names) {
            Node* node = nullptr;
            // Stays empty when a whole node is named, and an empty filter lets each of the node's
            // connections through.
            PlugPath filter;
            // A dot marks the name as a plug; anything else must resolve to a node.
            if (name.find('.') != std::string::npos) {
                PlugRef ref;
                std::string error;
                if (!parsePlug(name, ref, &error)) return commandError("listConnections", error);
                node = ref.node;
                filter = ref.path;
            } else {
                node = resolveNode(name);
                if (!node) return commandError("listConnections", "No object matches name: " + name);
            }
            for (const auto& c : connectionsOf(*node)) {
                // In each pair first is the source and second the destination. The length test
                // keeps connections at the named plug or deeper and drops those made higher up:
                // asking for a compound finds a connection to its child, but asking for the child
                // does not find one made to the compound as a whole.
                const bool incoming = c.second.node == node &&
                                      (filter.empty() || overlaps(c.second.path, filter)) &&
                                      (filter.empty() || c.second.path.size() >= filter.size());
                const bool outgoing = c.first.node == node &&
                                      (filter.empty() || overlaps(c.first.path, filter)) &&
                                      (filter.empty() || c.first.path.size() >= filter.size());
                // mine is the end on the named node and other the end to report; both stay null
                // when the connection is not wanted.
                const PlugRef* mine = nullptr;
                const PlugRef* other = nullptr;
                // A connection between two plugs of the same node can be incoming and outgoing at
                // once. The else lists it a single time, as a source if sources are wanted and
                // otherwise as a destination.
                if (incoming && wantSrc)
                    mine = &c.second, other = &c.first;
                else if (outgoing && wantDst)
                    mine = &c.first, other = &c.second;
                if (!other) continue;
                // The type is tested on the node at the far end, not on the one that was named.
                if (!type.empty() && !other->node->type->isA(type)) continue;
                // With -connections the node's own plug goes before each result, so the array
                // holds pairs. This entry is a full plug name even when -plugs is off and the
                // other end is given as a node name only.
                if (pairs) out.append(MString(plugName(*mine->node, mine->path).c_str()));
                out.append(
                    MString(plugs ? plugName(*other->node, other->path).c_str() : other->node->name.c_str()));
            }
        }
        // No match is not an error: the result is then an empty array.
        setResult(out);
        return MStatus::kSuccess;
    }
};

}  // namespace

// Enters the commands in the host's table by name; an entry already held under one of these names
// is replaced. connectAttr and disconnectAttr differ only in their creator.
void registerAttrCommands(Host& host) {
    host.commands["setAttr"] = {"setAttr", SetAttrCmd::creator, nullptr, ""};
    host.commands["getAttr"] = {"getAttr", GetAttrCmd::creator, nullptr, ""};
    host.commands["connectAttr"] = {"connectAttr", ConnectAttrCmd::connectCreator, nullptr, ""};
    host.commands["disconnectAttr"] = {"disconnectAttr", ConnectAttrCmd::disconnectCreator, nullptr, ""};
    host.commands["listConnections"] = {"listConnections", ListConnectionsCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
