// xform: a transform's translation, rotation, scale or matrix, set or queried.
//
//   xform [-objectSpace | -worldSpace] [-absolute | -relative] [-translation X Y Z]
//         [-rotation X Y Z] [-scale X Y Z] [-matrix M00 ... M33] [OBJECT...]
//   xform -query [-objectSpace | -worldSpace] (-translation | -rotation | -scale | -matrix) OBJECT
//
// Angles are degrees (the host's default unit), in XYZ order; matrices are 16 numbers row by
// row (row vectors, translation in the fourth row). Object space is the transform's own values;
// world space goes through the parents' matrices: a world translation sets the translate that
// puts the transform's origin there, a world rotation the rotate that gives that world
// orientation (the parents' scale left out), a world scale divides by the parents' scale on each
// axis (a parent's rotation mixing the axes is not undone, as in the host). -relative adds to
// translation and rotation (a world rotation turns about world axes) and multiplies the scale.
// A matrix is split into translate, rotate and scale; shear is dropped. Without objects the
// selection's transforms are moved. Setting is undoable; a query reads the first object.
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MSelectionList.h>
#include <maya/MTransformationMatrix.h>

#include <cmath>

#include "commands/BuiltinCommand.h"
#include "scene/BuiltinNodes.h"
#include "scene/Graph.h"

namespace vorlanhost {
namespace {

MVector triple(const MObject& node, const MObject& attr) {
    const MPlug p(node, attr);
    return MVector(p.child(0u).asDouble(), p.child(1u).asDouble(), p.child(2u).asDouble());
}

class XformCmd : public MPxCommand {
public:
    static void* creator() { return new XformCmd; }
    bool isUndoable() const override { return !query_; }

    MStatus doIt(const MArgList& args) override {
        // In query mode the flags name what to read and take no values.
        for (unsigned int i = 0; i < args.length(); ++i) {
            const std::string w = args.asString(i).str();
            query_ = query_ || (!args.isQuoted(i) && (w == "-q" || w == "-query"));
        }
        const int three = query_ ? 0 : 3, sixteen = query_ ? 0 : 16;
        ParsedArgs a;
        if (!parseArgs("xform", args,
                       {{"q", "query", -1},
                        {"ws", "worldSpace", -1},
                        {"os", "objectSpace", -1},
                        {"r", "relative", -1},
                        {"a", "absolute", -1},
                        {"t", "translation", three},
                        {"ro", "rotation", three},
                        {"s", "scale", three},
                        {"m", "matrix", sixteen}},
                       a))
            return MStatus::kInvalidParameter;
        const bool world = a.flag("worldSpace", false);
        std::vector<MDagPath> paths;
        MStatus st = transforms(a, paths);
        if (!st) return st;
        int asked = 0;
        for (const char* f : {"translation", "rotation", "scale", "matrix"}) asked += a.has(f) ? 1 : 0;
        if (query_) {
            if (asked != 1)
                return commandError("xform", "query one of -translation, -rotation, -scale or -matrix.");
            setResult(queryValue(a, paths.front(), world));
            return MStatus::kSuccess;
        }
        if (asked == 0) return commandError("xform", "give -translation, -rotation, -scale or -matrix.");
        double t[3], r[3], s[3], m[16];
        for (int k = 0; k < 3; ++k)
            if ((a.has("translation") && !flagNumber("xform", a, "translation", k, t[k])) ||
                (a.has("rotation") && !flagNumber("xform", a, "rotation", k, r[k])) ||
                (a.has("scale") && !flagNumber("xform", a, "scale", k, s[k])))
                return MStatus::kInvalidParameter;
        for (int k = 0; k < 16; ++k)
            if (a.has("matrix") && !flagNumber("xform", a, "matrix", k, m[k]))
                return MStatus::kInvalidParameter;
        const bool relative = a.flag("relative", false);
        for (const MDagPath& path : paths) {
            const MObject node = path.node();
            const MMatrix parent = path.exclusiveMatrix();
            MVector translate = triple(node, BuiltinAttrs::translate);
            MVector rotate = triple(node, BuiltinAttrs::rotate);
            MVector scale = triple(node, BuiltinAttrs::scale);
            if (a.has("matrix")) {
                MMatrix given;
                for (int k = 0; k < 16; ++k) given[k / 4][k % 4] = m[k];
                const MTransformationMatrix local(world ? given * parent.inverse() : given);
                translate = local.getTranslation(MSpace::kTransform);
                const MEulerRotation e = local.eulerRotation();
                rotate = MVector(e.x, e.y, e.z);
                double sc[3];
                local.getScale(sc, MSpace::kTransform);
                scale = MVector(sc[0], sc[1], sc[2]);
            }
            if (a.has("translation")) {
                MVector v(t[0], t[1], t[2]);
                if (world) v = relative ? v * parent.inverse() : MVector(MPoint(v) * parent.inverse());
                translate = relative ? translate + v : v;
            }
            if (a.has("rotation")) {
                const MVector v(toRadians(r[0]), toRadians(r[1]), toRadians(r[2]));
                if (!world) {
                    rotate = relative ? rotate + v : v;
                } else {
                    const MMatrix parentRotation = MTransformationMatrix(parent).asRotateMatrix();
                    const MMatrix given = MEulerRotation(v.x, v.y, v.z).asMatrix();
                    const MMatrix current = MEulerRotation(rotate.x, rotate.y, rotate.z).asMatrix();
                    const MMatrix local = relative
                                              ? current * parentRotation * given * parentRotation.inverse()
                                              : given * parentRotation.inverse();
                    const MEulerRotation e = MEulerRotation::decompose(local, MEulerRotation::kXYZ);
                    rotate = MVector(e.x, e.y, e.z);
                }
            }
            if (a.has("scale")) {
                double parentScale[3] = {1.0, 1.0, 1.0};
                if (world) MTransformationMatrix(parent).getScale(parentScale, MSpace::kTransform);
                for (int k = 0; k < 3; ++k) {
                    const double v = world && parentScale[k] != 0.0 ? s[k] / parentScale[k] : s[k];
                    scale[k] = relative ? scale[k] * s[k] : v;
                }
            }
            for (int k = 0; k < 3; ++k) {
                modifier_.newPlugValueDouble(MPlug(node, BuiltinAttrs::translate).child(k), translate[k]);
                modifier_.newPlugValueDouble(MPlug(node, BuiltinAttrs::rotate).child(k), rotate[k]);
                modifier_.newPlugValueDouble(MPlug(node, BuiltinAttrs::scale).child(k), scale[k]);
            }
        }
        return modifier_.doIt();
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }

private:
    // The named transforms, or the selection's.
    MStatus transforms(const ParsedArgs& a, std::vector<MDagPath>& out) {
        MSelectionList list;
        if (a.objects.empty()) {
            MGlobal::getActiveSelectionList(list);
        } else {
            for (const std::string& name : a.objects)
                if (!list.add(MString(name.c_str())))
                    return commandError("xform", "No object matches name: " + name);
        }
        for (unsigned int i = 0; i < list.length(); ++i) {
            MDagPath p;
            MObject o;
            list.getDependNode(i, o);
            if (!list.getDagPath(i, p) || !as<Node>(o)->type->isA("transform"))
                return commandError("xform", "'" + as<Node>(o)->name + "' is not a transform.");
            out.push_back(p);
        }
        if (out.empty()) return commandError("xform", "Not enough objects or values.");
        return MStatus::kSuccess;
    }

    MDoubleArray queryValue(const ParsedArgs& a, const MDagPath& path, bool world) const {
        const MObject node = path.node();
        const MMatrix matrix = world ? path.inclusiveMatrix() : localMatrix(*as<Node>(node));
        const MTransformationMatrix parts(matrix);
        MDoubleArray out;
        auto put = [&](const MVector& v, bool angles) {
            // Adding zero turns a -0 from the decomposition into 0.
            for (int k = 0; k < 3; ++k) out.append((angles ? toDegrees(v[k]) : v[k]) + 0.0);
        };
        if (a.has("translation")) {
            put(world ? parts.getTranslation(MSpace::kTransform) : triple(node, BuiltinAttrs::translate),
                false);
        } else if (a.has("rotation")) {
            const MEulerRotation e = parts.eulerRotation();
            put(world ? MVector(e.x, e.y, e.z) : triple(node, BuiltinAttrs::rotate), true);
        } else if (a.has("scale")) {
            double sc[3];
            parts.getScale(sc, MSpace::kTransform);
            put(world ? MVector(sc[0], sc[1], sc[2]) : triple(node, BuiltinAttrs::scale), false);
        } else {
            for (int k = 0; k < 16; ++k) out.append(matrix[k / 4][k % 4]);
        }
        return out;
    }

    bool query_ = false;
    MDGModifier modifier_;
};

}  // namespace

void registerTransformCommand(Host& host) {
    host.commands["xform"] = {"xform", XformCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
