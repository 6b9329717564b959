// Built-in commands about the viewport and evaluation:
//
//   viewPlace [-eye X Y Z] [-lookAt X Y Z] [-viewDirection X Y Z] [-up X Y Z]
//             [-fieldOfView DEGREES] [-ortho | -perspective] [persp]
//   viewFit [-allObjects] [-fitFactor F] [OBJECT...]
//   playblast -completeFilename PATH [-widthHeight W H] [-percent P] [-viewer B]
//             [-format "image"] [-compression "png" | "svg"] [-offScreen B] [-showOrnaments B]
//             [-forceOverwrite B] [-clearCache B]
//   refresh [-force] [-currentView]
//   evaluationManager -mode "off" | "serial" | "parallel";  evaluationManager -query -mode
//   evaluator -name "deformer" -enable B;  evaluator -query -name "deformer" -enable
//
// The scene has one camera, the perspective camera "persp" (session/Host.h, ViewCamera);
// viewPlace places it (the field of view is horizontal, as the host's cameras keep it) and
// viewFit moves it, keeping its view direction, until the points of the named meshes (the
// selection's, or every visible mesh) fit the view of a 16:9 picture, their middle in the middle,
// filling -fitFactor of it (0.9 unless given).
//
// playblast writes one picture of the current state through that camera: meshes shaded, the
// locators' draw overrides on top, x-ray drawing over everything (vorlanhost/Viewport.h). The
// file's extension chooses PNG or SVG, written whole or not at all. The size is -widthHeight
// (960 x 540 when not given) scaled by -percent, which defaults to 100 here (the host's default
// is 50). No viewer opens and no ornaments are drawn, whatever the flags say; the result is the
// picture's path.
//
// refresh draws the viewport once (locator overrides prepare and draw, visible meshes evaluate)
// without keeping a picture.
//
// evaluationManager switches between the dependency graph ("off") and the evaluation manager
// ("serial" and "parallel", which the stand-in evaluates alike). The "deformer" evaluator runs
// GPU deformer overrides; as in the host it takes effect only while the evaluation manager is on.
#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <vorlanhost/GpuEvaluation.h>
#include <vorlanhost/TestHost.h>
#include <vorlanhost/Viewport.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "commands/BuiltinCommand.h"
#include "io/FileIo.h"
#include "scene/BuiltinNodes.h"
#include "scene/Graph.h"

namespace vorlanhost {
namespace {

constexpr int kDefaultWidth = 960, kDefaultHeight = 540;
constexpr int kMaxPictureSide = 16384;
// The aspect viewFit frames for, and the share of the view the fitted meshes fill.
constexpr double kFitAspect = 16.0 / 9.0;
constexpr double kDefaultFitFactor = 0.9;
// Below this a direction or distance counts as zero.
constexpr double kPlacementEpsilon = 1e-12;

// Whether the words hold an unquoted "-q" or "-query": flags then take no values.
bool queryMode(const MArgList& args) {
    for (unsigned int i = 0; i < args.length(); ++i) {
        const std::string w = args.asString(i).str();
        if (!args.isQuoted(i) && (w == "-q" || w == "-query")) return true;
    }
    return false;
}

bool readTriple(const std::string& command, const ParsedArgs& a, const std::string& flag, MVector& out) {
    for (unsigned int k = 0; k < 3; ++k)
        if (!flagNumber(command, a, flag, k, out[k])) return false;
    return true;
}

class ViewPlaceCmd : public MPxCommand {
public:
    static void* creator() { return new ViewPlaceCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("viewPlace", args,
                       {{"eye", "eye", 3},
                        {"la", "lookAt", 3},
                        {"vd", "viewDirection", 3},
                        {"up", "up", 3},
                        {"fov", "fieldOfView", 1},
                        {"o", "ortho", -1},
                        {"p", "perspective", -1}},
                       a))
            return MStatus::kInvalidParameter;
        for (const std::string& name : a.objects)
            if (name != "persp" && name != "perspShape")
                return commandError("viewPlace",
                                    "No camera matches name: " + name + " (this host has \"persp\").");
        ViewCamera cam = Host::get().camera;
        const MVector direction = cam.target - cam.eye;
        MVector v;
        if (a.has("eye")) {
            if (!readTriple("viewPlace", a, "eye", v)) return MStatus::kInvalidParameter;
            cam.eye = MPoint(v);
            if (!a.has("lookAt") && !a.has("viewDirection")) cam.target = cam.eye + direction;
        }
        if (a.has("lookAt")) {
            if (!readTriple("viewPlace", a, "lookAt", v)) return MStatus::kInvalidParameter;
            cam.target = MPoint(v);
        }
        if (a.has("viewDirection")) {
            if (!readTriple("viewPlace", a, "viewDirection", v)) return MStatus::kInvalidParameter;
            cam.target = cam.eye + v;
        }
        if (a.has("up")) {
            if (!readTriple("viewPlace", a, "up", v)) return MStatus::kInvalidParameter;
            if (v.length() < kPlacementEpsilon)
                return commandError("viewPlace", "the up vector must not be zero.");
            cam.up = v;
        }
        if (a.has("fieldOfView")) {
            double fov;
            if (!flagNumber("viewPlace", a, "fieldOfView", 0, fov)) return MStatus::kInvalidParameter;
            if (!(fov > 0.0 && fov < 180.0))
                return commandError("viewPlace",
                                    "the field of view must lie between 0 and 180 degrees, not " +
                                        a.value("fieldOfView") + ".");
            cam.horizontalFovDegrees = fov;
        }
        if (a.flag("ortho", false)) cam.orthographic = true;
        if (a.flag("perspective", false)) cam.orthographic = false;
        if ((cam.target - cam.eye).length() < kPlacementEpsilon)
            return commandError("viewPlace", "the eye and the point looked at must differ.");
        Host::get().camera = cam;
        return MStatus::kSuccess;
    }
};

class ViewFitCmd : public MPxCommand {
public:
    static void* creator() { return new ViewFitCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("viewFit", args, {{"all", "allObjects", -1}, {"f", "fitFactor", 1}}, a))
            return MStatus::kInvalidParameter;
        double factor = kDefaultFitFactor;
        if (a.has("fitFactor") && !flagNumber("viewFit", a, "fitFactor", 0, factor))
            return MStatus::kInvalidParameter;
        if (!(factor > 0.0))
            return commandError("viewFit", "-fitFactor must be positive, not " + a.value("fitFactor") + ".");
        // The meshes under the named objects, the selection, or everything.
        std::vector<Node*> roots;
        if (!a.flag("allObjects", false)) {
            MSelectionList list;
            if (a.objects.empty()) {
                MGlobal::getActiveSelectionList(list);
            } else {
                for (const std::string& name : a.objects)
                    if (!list.add(MString(name.c_str())))
                        return commandError("viewFit", "No object matches name: " + name);
            }
            for (unsigned int i = 0; i < list.length(); ++i) {
                MObject o;
                list.getDependNode(i, o);
                if (Node* n = as<Node>(o)) roots.push_back(n);
            }
        }
        auto under = [&](const std::string& path) {
            if (roots.empty()) return true;
            for (Node* r : roots)
                for (const auto& p : dagPaths(*r)) {
                    std::string prefix;
                    for (Node* n : p) prefix += "|" + n->name;
                    if (path == prefix || path.compare(0, prefix.size() + 1, prefix + "|") == 0) return true;
                }
            return false;
        };
        std::vector<MPoint> points;
        for (const ViewportMesh& m : visibleMeshes())
            if (under(m.path)) points.insert(points.end(), m.points.begin(), m.points.end());
        if (points.empty()) {
            MGlobal::displayWarning("viewFit: there is no visible mesh to fit.");
            return MStatus::kSuccess;
        }
        ViewCamera& cam = Host::get().camera;
        // The camera's frame, as the viewport builds it.
        const MVector forward = (cam.target - cam.eye).normal();
        MVector right = forward ^ cam.up;
        if (right.length() < kPlacementEpsilon)
            right = forward ^ (std::fabs(forward.y) < 0.9 ? MVector(0, 1, 0) : MVector(1, 0, 0));
        right.normalize();
        const MVector up = right ^ forward;
        // The middle of the points across the view, and how far they reach each way.
        double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity()};
        double hi[3] = {-lo[0], -lo[1], -lo[2]};
        for (const MPoint& p : points) {
            const MVector v(p);
            const double c[3] = {v * right, v * up, v * forward};
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
        }
        const MVector middle = right * (0.5 * (lo[0] + hi[0])) + up * (0.5 * (lo[1] + hi[1])) +
                               forward * (0.5 * (lo[2] + hi[2]));
        const MPoint center(middle);
        const double tanX = std::tan(cam.horizontalFovDegrees * M_PI / 360.0) * factor;
        const double tanY = tanX / kFitAspect;
        // The nearest eye distance from the middle at which every point is inside the view.
        const double depth = hi[2] - lo[2];
        double distance = std::max(depth, kPlacementEpsilon) * 1e-3 + 0.5 * depth;
        for (const MPoint& p : points) {
            const MVector d = p - center;
            const double z = d * forward;
            distance = std::max({distance, std::fabs(d * right) / tanX - z, std::fabs(d * up) / tanY - z});
        }
        cam.target = center;
        cam.eye = center - forward * distance;
        cam.orthoWidth =
            std::max({(hi[0] - lo[0]) / factor, (hi[1] - lo[1]) * kFitAspect / factor, kPlacementEpsilon});
        return MStatus::kSuccess;
    }
};

class PlayblastCmd : public MPxCommand {
public:
    static void* creator() { return new PlayblastCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("playblast", args,
                       {{"cf", "completeFilename", 1},
                        {"f", "filename", 1},
                        {"wh", "widthHeight", 2},
                        {"p", "percent", 1},
                        {"v", "viewer", 1},
                        {"fmt", "format", 1},
                        {"c", "compression", 1},
                        {"os", "offScreen", -1},
                        {"orn", "showOrnaments", 1},
                        {"fo", "forceOverwrite", -1},
                        {"cc", "clearCache", -1}},
                       a))
            return MStatus::kInvalidParameter;
        if (!a.objects.empty())
            return commandError("playblast", "unexpected argument '" + a.objects[0] + "'.");
        if (a.has("filename") && !a.has("completeFilename"))
            return commandError("playblast", "this host writes one picture: name it with -completeFilename.");
        if (!a.has("completeFilename"))
            return commandError("playblast", "name the picture with -completeFilename.");
        const std::string path = a.value("completeFilename");
        int width = kDefaultWidth, height = kDefaultHeight, percent = 100;
        if (a.has("widthHeight") && (!flagInt("playblast", a, "widthHeight", 0, width) ||
                                     !flagInt("playblast", a, "widthHeight", 1, height)))
            return MStatus::kInvalidParameter;
        if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
            return commandError("playblast", "-widthHeight takes sizes from 1 to " +
                                                 std::to_string(kMaxPictureSide) + ", not " +
                                                 a.value("widthHeight", 0) + " " + a.value("widthHeight", 1) +
                                                 ".");
        if (a.has("percent")) {
            if (!flagInt("playblast", a, "percent", 0, percent)) return MStatus::kInvalidParameter;
            if (percent < 10 || percent > 100)
                return commandError("playblast", "-percent takes 10 to 100, not " + a.value("percent") + ".");
        }
        bool ignored;
        for (const char* flag : {"viewer", "showOrnaments", "offScreen", "forceOverwrite", "clearCache"})
            if (a.has(flag) && !flagBool("playblast", a, flag, ignored)) return MStatus::kInvalidParameter;
        if (a.has("format") && a.value("format") != "image")
            return commandError("playblast",
                                "this host writes the format \"image\", not \"" + a.value("format") + "\".");
        std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : "";
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (extension != ".png" && extension != ".svg")
            return commandError("playblast", "'" + path + "': this host writes .png or .svg pictures.");
        if (a.has("compression") && "." + a.value("compression") != extension)
            return commandError("playblast", "-compression \"" + a.value("compression") +
                                                 "\" does not match the file '" + path + "'.");
        width = std::max(1, width * percent / 100);
        height = std::max(1, height * percent / 100);

        const ViewportFrame frame = refreshViewport(sceneCamera(width, height));
        const std::vector<ViewportMesh> meshes = visibleMeshes();
        std::string bytes, error;
        if (extension == ".svg") {
            bytes = toSvg(frame, meshes);
        } else if (!toPng(frame, meshes, bytes, error)) {
            return commandError("playblast", error);
        }
        if (!vorlan::io::writeFileAtomically(path, bytes, error)) return commandError("playblast", error);
        setResult(MString(path.c_str()));
        return MStatus::kSuccess;
    }
};

class RefreshCmd : public MPxCommand {
public:
    static void* creator() { return new RefreshCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("refresh", args, {{"f", "force", -1}, {"cv", "currentView", -1}}, a))
            return MStatus::kInvalidParameter;
        if (!a.objects.empty()) return commandError("refresh", "unexpected argument '" + a.objects[0] + "'.");
        refreshViewport(sceneCamera(kDefaultWidth, kDefaultHeight));
        visibleMeshes();
        return MStatus::kSuccess;
    }
};

// Applies the deformer evaluator: on only while the evaluation manager is.
void applyDeformerEvaluator() {
    const Host& host = Host::get();
    const bool on = host.deformerEvaluator && host.evaluationManagerMode != "off";
    if (on != gpuEvaluation()) setGpuEvaluation(on);
}

class EvaluationManagerCmd : public MPxCommand {
public:
    static void* creator() { return new EvaluationManagerCmd; }
    MStatus doIt(const MArgList& args) override {
        const bool query = queryMode(args);
        ParsedArgs a;
        if (!parseArgs("evaluationManager", args, {{"q", "query", -1}, {"m", "mode", query ? 0 : 1}}, a))
            return MStatus::kInvalidParameter;
        Host& host = Host::get();
        if (query) {
            if (!a.has("mode")) return commandError("evaluationManager", "query -mode.");
            MStringArray out;
            out.append(MString(host.evaluationManagerMode.c_str()));
            setResult(out);
            return MStatus::kSuccess;
        }
        if (!a.has("mode"))
            return commandError("evaluationManager", "give -mode \"off\", \"serial\" or \"parallel\".");
        const std::string mode = a.value("mode");
        if (mode != "off" && mode != "serial" && mode != "parallel")
            return commandError("evaluationManager",
                                "Unknown mode '" + mode + "': use \"off\", \"serial\" or \"parallel\".");
        setEvaluationMode(mode == "off" ? EvaluationMode::DependencyGraph : EvaluationMode::Parallel);
        host.evaluationManagerMode = mode;
        applyDeformerEvaluator();
        return MStatus::kSuccess;
    }
};

class EvaluatorCmd : public MPxCommand {
public:
    static void* creator() { return new EvaluatorCmd; }
    MStatus doIt(const MArgList& args) override {
        const bool query = queryMode(args);
        ParsedArgs a;
        if (!parseArgs("evaluator", args,
                       {{"q", "query", -1}, {"n", "name", 1}, {"en", "enable", query ? 0 : 1}}, a))
            return MStatus::kInvalidParameter;
        if (!a.has("name"))
            return commandError("evaluator", "give the evaluator's -name (this host has \"deformer\").");
        if (a.value("name") != "deformer")
            return commandError("evaluator",
                                "No evaluator named '" + a.value("name") + "' (this host has \"deformer\").");
        Host& host = Host::get();
        if (query) {
            if (!a.has("enable")) return commandError("evaluator", "query -enable.");
            setResult(host.deformerEvaluator);
            return MStatus::kSuccess;
        }
        if (!a.has("enable")) return commandError("evaluator", "give -enable true or false.");
        bool on;
        if (!flagBool("evaluator", a, "enable", on)) return MStatus::kInvalidParameter;
        host.deformerEvaluator = on;
        if (on && host.evaluationManagerMode == "off")
            MGlobal::displayWarning(
                "evaluator: the deformer evaluator works while the evaluation manager is on; it takes effect "
                "with evaluationManager -mode \"serial\" or \"parallel\".");
        applyDeformerEvaluator();
        return MStatus::kSuccess;
    }
};

}  // namespace

void registerViewCommands(Host& host) {
    host.commands["viewPlace"] = {"viewPlace", ViewPlaceCmd::creator, nullptr, ""};
    host.commands["viewFit"] = {"viewFit", ViewFitCmd::creator, nullptr, ""};
    host.commands["playblast"] = {"playblast", PlayblastCmd::creator, nullptr, ""};
    host.commands["refresh"] = {"refresh", RefreshCmd::creator, nullptr, ""};
    host.commands["evaluationManager"] = {"evaluationManager", EvaluationManagerCmd::creator, nullptr, ""};
    host.commands["evaluator"] = {"evaluator", EvaluatorCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
