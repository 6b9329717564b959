// MUIDrawManager: every call is recorded; the rules of the header decide which are accepted.
#include <maya/MUIDrawManager.h>

#include <cmath>

#include "viewport/DrawRecording.h"

namespace vorlanhost {

// Gives the host method name behind an op, for the problem texts that record() and refuse() write.
// setLinePattern stands for the factor and pattern overload of setLineStyle, which shares its C++
// name with the style overload. The switch has no default, so a compiler that checks enum switches
// can point out an op added without a name.
const char* drawOpName(DrawOp op) {
    switch (op) {
        case DrawOp::BeginDrawable:
            return "beginDrawable";
        case DrawOp::EndDrawable:
            return "endDrawable";
        case DrawOp::BeginXray:
            return "beginDrawInXray";
        case DrawOp::EndXray:
            return "endDrawInXray";
        case DrawOp::SetColor:
            return "setColor";
        case DrawOp::SetLineWidth:
            return "setLineWidth";
        case DrawOp::SetLineStyle:
            return "setLineStyle";
        case DrawOp::SetLinePattern:
            return "setLinePattern";
        case DrawOp::SetPointSize:
            return "setPointSize";
        case DrawOp::SetDepthPriority:
            return "setDepthPriority";
        case DrawOp::SetFontSize:
            return "setFontSize";
        case DrawOp::LineList:
            return "lineList";
        case DrawOp::LineStrip:
            return "lineStrip";
        case DrawOp::Points:
            return "points";
        case DrawOp::Line:
            return "line";
        case DrawOp::Line2d:
            return "line2d";
        case DrawOp::Point:
            return "point";
        case DrawOp::Mesh:
            return "mesh";
        case DrawOp::Mesh2d:
            return "mesh2d";
        case DrawOp::Text:
            return "text";
        case DrawOp::Circle:
            return "circle";
        case DrawOp::Sphere:
            return "sphere";
    }
    // Reached for a value outside the cases above; callers build a std::string from the result, so
    // it must not be null.
    return "?";
}

// Hands out a reference even when points_ is null: the static empty vector outlives the call, so
// the caller can iterate without a null test.
const std::vector<MPoint>& RecordedPoints::items() const {
    static const std::vector<MPoint> none;
    return points_ ? *points_ : none;
}

// Relies on the order of the DrawOp enumerators: an op from LineList on counts as a primitive and
// is listed as drawn by commit(). A new state op therefore has to be declared before LineList and
// a new primitive after it.
bool drawsPrimitive(DrawOp op) {
    return op >= DrawOp::LineList;
}

// Closes a drawable left open at the end of a recording. A negative open means that no drawable is
// open, and then nothing is reported.
void DrawRecording::finish() {
    if (open < 0) return;
    problem("addUIDrawables returned with drawable " + std::to_string(open) +
            (xray ? " and its x-ray section" : "") + " still open; the host closed them");
    open = -1;
    xray = false;
}

}  // namespace vorlanhost

namespace MHWRender {

namespace {

using vorlanhost::DrawCall;
using vorlanhost::DrawOp;
using vorlanhost::DrawRecording;

// Appends the call to the record, checks that a drawable is open (for everything but the
// drawable brackets) and returns the recorded call, or null when it was refused for that reason.
DrawCall* record(DrawRecording* r, DrawCall&& call) {
    // Stamped before the check, so a call made outside a drawable keeps the negative index in the
    // record.
    call.drawable = r->open;
    // The brackets are let through because beginDrawable comes when nothing is open; both bracket
    // methods test open themselves afterwards.
    const bool bracket = call.op == DrawOp::BeginDrawable || call.op == DrawOp::EndDrawable;
    if (!bracket && r->open < 0) {
        call.accepted = false;
        r->problem(std::string(vorlanhost::drawOpName(call.op)) +
                   ": called outside beginDrawable/endDrawable");
    }
    // A refused call is stored too, with accepted false. The argument is moved from here, so later
    // checks work on the stored element.
    r->draw->calls.push_back(std::move(call));
    DrawCall& stored = r->draw->calls.back();
    // The pointer refers to the element inside calls; the callers check and commit it before
    // another call is recorded.
    return stored.accepted ? &stored : nullptr;
}

// Marks a call that is already in the record as not accepted and reports the reason. The drawing
// state is left alone, and callers skip commit() afterwards.
void refuse(DrawRecording* r, DrawCall* c, const std::string& why) {
    c->accepted = false;
    r->problem(std::string(vorlanhost::drawOpName(c->op)) + ": " + why);
}

// Applies the current state to an accepted call and, for primitives, lists it as drawn.
void commit(DrawRecording* r, DrawCall* c) {
    // The snapshot is taken here, so a state method has to change r->state before it calls
    // commit(); otherwise its own record would show the old value.
    c->state = r->state;
    // The list gets a copy that includes the snapshot, so a later setColor changes r->state but
    // not the colour of primitives already listed.
    if (vorlanhost::drawsPrimitive(c->op)) r->draw->primitives.push_back(*c);
}

DrawCall stateCall(DrawOp op) {
    DrawCall c;
    c.op = op;
    return c;
}

// Whether every coordinate is finite: x·0 is 0 for a finite x and NaN otherwise, so one sum over
// the whole list tells, without a branch per point.
bool allFinite(const std::vector<MPoint>& points) {
    // Infinity times 0 is also NaN, and a NaN stays in the sum, so the comparison below fails: x
    // values 1, infinity and 3 add 0, NaN and 0. An empty list leaves the sum at 0 and passes.
    // This needs IEEE arithmetic; an option such as -ffast-math lets the compiler remove the test.
    double zero = 0.0;
    for (const MPoint& p : points) zero += p.x * 0.0 + p.y * 0.0 + p.z * 0.0 + p.w * 0.0;
    return zero == 0.0;
}

// Does the refusing itself, so a caller that gets false has only to return.
bool checkPoints(DrawRecording* r, DrawCall* c) {
    if (allFinite(c->points)) return true;
    refuse(r, c, "a point is not finite");
    return false;
}

// The host's one copy of the points a call passes.
vorlanhost::RecordedPoints copyPoints(const MPointArray& points) {
    return vorlanhost::RecordedPoints(std::vector<MPoint>(points.begin(), points.end()));
}

vorlanhost::RecordedPoints onePoint(const MPoint& p) {
    return vorlanhost::RecordedPoints(std::vector<MPoint>{p});
}

// Checks a mesh's arrays against its mode; returns whether it may be drawn.
bool checkMesh(DrawRecording* r, DrawCall* c) {
    if (!checkPoints(r, c)) return false;
    const size_t n = c->points.size();
    // Normals, colours and texture coordinates are optional: an empty list passes as not given,
    // and a filled one needs one entry per position.
    if (!c->normals.empty() && c->normals.size() != n) {
        refuse(r, c, "normals do not match the positions one to one");
        return false;
    }
    if (!c->colors.empty() && c->colors.size() != n) {
        refuse(r, c, "colours do not match the positions one to one");
        return false;
    }
    if (!c->texcoords.empty() && c->texcoords.size() != n) {
        refuse(r, c, "texture coordinates do not match the positions one to one");
        return false;
    }
    // Indices count from 0, so with 4 positions index 3 passes and 4 is refused. The first bad
    // index ends the check, which gives one problem per call.
    for (unsigned int i : c->indices)
        if (i >= n) {
            refuse(r, c,
                   "index " + std::to_string(i) + " names no position (there are " + std::to_string(n) + ")");
            return false;
        }
    // The number of vertices the mode consumes: the indices if there are some, otherwise the
    // positions. A quad of 4 positions with indices 0 1 2 0 2 3 counts 6 and passes as a triangle
    // list; without indices it counts 4 and is refused, since 4 % 3 is 1.
    const size_t count = c->indices.empty() ? n : c->indices.size();
    // Takes kPoints and kTriStrip as the lowest and highest modes, so a mode declared outside that
    // range would be refused here.
    if (c->meshMode < MUIDrawManager::kPoints || c->meshMode > MUIDrawManager::kTriStrip) {
        refuse(r, c, "unknown primitive mode " + std::to_string(c->meshMode));
        return false;
    }
    if (c->meshMode == MUIDrawManager::kTriangles && count % 3 != 0) {
        refuse(r, c, "a triangle list needs whole triples, got " + std::to_string(count) + " vertices");
        return false;
    }
    if (c->meshMode == MUIDrawManager::kLines && count % 2 != 0) {
        refuse(r, c, "a line list needs whole pairs, got " + std::to_string(count) + " vertices");
        return false;
    }
    return true;
}

// Copies an optional array argument into a vector of its element type, which is deduced from what
// begin() points at. A null pointer gives an empty vector, which checkMesh() reads as not given.
template <class A>
std::vector<typename std::decay<decltype(*std::declval<A>().begin())>::type> copyOf(const A* a) {
    if (!a) return {};
    return {a->begin(), a->end()};
}

}  // namespace

void MUIDrawManager::beginDrawable(Selectability selectability, unsigned int selectionName) {
    DrawCall c = stateCall(DrawOp::BeginDrawable);
    c.style = selectability;
    c.value = selectionName;
    DrawCall* stored = record(recording_, std::move(c));
    // Drawables do not nest. The refused call was stamped with the drawable that is still open,
    // and that drawable goes on with its state untouched.
    if (recording_->open >= 0) {
        refuse(recording_, stored, "drawable " + std::to_string(recording_->open) + " is still open");
        return;
    }
    // The index is the counter's value before the increment, so drawables are numbered in the
    // order they are opened, and a refused begin uses up no number.
    recording_->open = recording_->drawables++;
    recording_->xray = false;
    // Each drawable starts from the default state, so a colour or line width set in the previous
    // one does not carry over. The selection values have to be set after this reset.
    recording_->state = vorlanhost::DrawState();
    recording_->state.selectability = selectability;
    recording_->state.selectionName = selectionName;
    // record() stamped the call while nothing was open, so the new index is written in now.
    stored->drawable = recording_->open;
    commit(recording_, stored);
}

void MUIDrawManager::endDrawable() {
    DrawCall* c = record(recording_, stateCall(DrawOp::EndDrawable));
    if (recording_->open < 0) {
        refuse(recording_, c, "no drawable is open");
        return;
    }
    // A forgotten endDrawInXray is reported as a problem, but the endDrawable call itself is still
    // accepted.
    if (recording_->xray) {
        recording_->problem("endDrawable: the x-ray section is still open; the host closed it");
        recording_->xray = false;
    }
    commit(recording_, c);
    // Cleared last; the stored call already holds the index that record() took from open.
    recording_->open = -1;
}

void MUIDrawManager::beginDrawInXray() {
    DrawCall* c = record(recording_, stateCall(DrawOp::BeginXray));
    if (!c) return;
    // Sections do not nest: a second begin is refused and the first stays open until one
    // endDrawInXray.
    if (recording_->xray) return refuse(recording_, c, "an x-ray section is already open");
    // The recording's flag tracks the open section for the pairing checks, while the one in state
    // is copied into each committed call. Both change together here and in endDrawInXray.
    recording_->xray = true;
    recording_->state.xray = true;
    commit(recording_, c);
}

void MUIDrawManager::endDrawInXray() {
    DrawCall* c = record(recording_, stateCall(DrawOp::EndXray));
    if (!c) return;
    if (!recording_->xray) return refuse(recording_, c, "no x-ray section is open");
    recording_->xray = false;
    recording_->state.xray = false;
    commit(recording_, c);
}

// Needs no check of the value: once a drawable is open the colour is taken as given, and it holds
// for the calls that follow until it is set again or a new drawable begins.
void MUIDrawManager::setColor(const MColor& color) {
    DrawCall c = stateCall(DrawOp::SetColor);
    c.color = color;
    if (DrawCall* s = record(recording_, std::move(c))) {
        recording_->state.color = color;
        commit(recording_, s);
    }
}

void MUIDrawManager::setLineWidth(float value) {
    DrawCall c = stateCall(DrawOp::SetLineWidth);
    c.value = value;
    DrawCall* s = record(recording_, std::move(c));
    if (!s) return;
    // The negated comparison also catches NaN, for which value > 0 is false; isfinite then rules
    // out infinity. A refused width leaves the earlier one in force.
    if (!(value > 0.0f) || !std::isfinite(value)) return refuse(recording_, s, "the width must be positive");
    recording_->state.lineWidth = value;
    commit(recording_, s);
}

void MUIDrawManager::setLineStyle(LineStyle style) {
    DrawCall c = stateCall(DrawOp::SetLineStyle);
    c.style = style;
    DrawCall* s = record(recording_, std::move(c));
    if (!s) return;
    // Takes kSolid and kDotted as the ends of the enum, so a cast integer outside them is refused.
    if (style < kSolid || style > kDotted) return refuse(recording_, s, "unknown line style");
    recording_->state.lineStyle = style;
    // Choosing a named style cancels a custom pattern. Factor 0 can mark its absence because the
    // other overload refuses 0.
    recording_->state.patternFactor = 0;
    recording_->state.pattern = 0xFFFF;
    commit(recording_, s);
}

// The record has no fields of its own for a pattern, so the factor travels in value and the bits
// in style. The named line style stays in the state beside the pattern.
void MUIDrawManager::setLineStyle(unsigned int factor, unsigned short pattern) {
    DrawCall c = stateCall(DrawOp::SetLinePattern);
    c.value = factor;
    c.style = pattern;
    DrawCall* s = record(recording_, std::move(c));
    if (!s) return;
    if (factor == 0) return refuse(recording_, s, "the pattern factor must be at least 1");
    recording_->state.patternFactor = factor;
    recording_->state.pattern = pattern;
    commit(recording_, s);
}

void MUIDrawManager::setPointSize(float value) {
    DrawCall c = stateCall(DrawOp::SetPointSize);
    c.value = value;
    DrawCall* s = record(recording_, std::move(c));
    if (!s) return;
    if (!(value > 0.0f) || !std::isfinite(value)) return refuse(recording_, s, "the size must be positive");
    recording_->state.pointSize = value;
    commit(recording_, s);
}

void MUIDrawManager::setDepthPriority(unsigned int priority) {
    DrawCall c = stateCall(DrawOp::SetDepthPriority);
    c.value = priority;
    if (DrawCall* s = record(recording_, std::move(c))) {
        recording_->state.depthPriority = priority;
        commit(recording_, s);
    }
}

void MUIDrawManager::setFontSize(const unsigned int fontSize) {
    DrawCall c = stateCall(DrawOp::SetFontSize);
    c.value = fontSize;
    if (DrawCall* s = record(recording_, std::move(c))) {
        recording_->state.fontSize = fontSize;
        commit(recording_, s);
    }
}

namespace {

// Shared path of the list calls and of line, line2d and point. It fails when no drawable is open
// or a point is not finite; an empty list succeeds.
MStatus pointList(DrawRecording* r, DrawOp op, const MPointArray& points, bool draw2D) {
    DrawCall c;
    c.op = op;
    c.points = copyPoints(points);
    c.draw2D = draw2D;
    DrawCall* s = record(r, std::move(c));
    if (!s || !checkPoints(r, s)) return MStatus::kFailure;
    // An odd count is a problem but no refusal: 5 points are committed in full and make two
    // segments. The length comes from the caller's array because c has been moved from.
    if (op == DrawOp::LineList && points.length() % 2 != 0)
        r->problem("lineList: an odd number of points (" + std::to_string(points.length()) +
                   "); the last one is ignored");
    commit(r, s);
    return MStatus::kSuccess;
}

}  // namespace

MStatus MUIDrawManager::lineList(const MPointArray& points, bool draw2D) {
    return pointList(recording_, DrawOp::LineList, points, draw2D);
}
MStatus MUIDrawManager::lineStrip(const MPointArray& points, bool draw2D) {
    return pointList(recording_, DrawOp::LineStrip, points, draw2D);
}
MStatus MUIDrawManager::points(const MPointArray& points, bool draw2D) {
    return pointList(recording_, DrawOp::Points, points, draw2D);
}

// Returns nothing, so a refusal shows only in the record and its problems; the same holds for
// line2d and point.
void MUIDrawManager::line(const MPoint& startPoint, const MPoint& endPoint) {
    MPointArray a;
    a.append(startPoint);
    a.append(endPoint);
    pointList(recording_, DrawOp::Line, a, false);
}
void MUIDrawManager::line2d(const MPoint& startPoint, const MPoint& endPoint) {
    MPointArray a;
    a.append(startPoint);
    a.append(endPoint);
    pointList(recording_, DrawOp::Line2d, a, true);
}
void MUIDrawManager::point(const MPoint& point) {
    MPointArray a;
    a.append(point);
    pointList(recording_, DrawOp::Point, a, false);
}

void MUIDrawManager::mesh(Primitive mode, const MPointArray& position, const MVectorArray* normal,
                          const MColorArray* color, const MUintArray* index, const MPointArray* texcoord) {
    DrawCall c;
    c.op = DrawOp::Mesh;
    c.meshMode = mode;
    c.points = copyPoints(position);
    // The optional arrays may be null; copyOf turns that into an empty list.
    c.normals = copyOf(normal);
    c.colors = copyOf(color);
    c.indices = copyOf(index);
    c.texcoords = copyOf(texcoord);
    DrawCall* s = record(recording_, std::move(c));
    if (s && checkMesh(recording_, s)) commit(recording_, s);
}

// Takes no normals, so that list stays empty and checkMesh() passes over it.
void MUIDrawManager::mesh2d(Primitive mode, const MPointArray& position, const MColorArray* color,
                            const MUintArray* index, const MPointArray* texcoord) {
    DrawCall c;
    c.op = DrawOp::Mesh2d;
    c.meshMode = mode;
    c.draw2D = true;
    c.points = copyPoints(position);
    c.colors = copyOf(color);
    c.indices = copyOf(index);
    c.texcoords = copyOf(texcoord);
    DrawCall* s = record(recording_, std::move(c));
    if (s && checkMesh(recording_, s)) commit(recording_, s);
}

void MUIDrawManager::text(const MPoint& position, const MString& text, TextAlignment alignment, const int*,
                          const MColor*, bool) {
    DrawCall c;
    c.op = DrawOp::Text;
    c.points = onePoint(position);
    c.text = text.asChar();
    c.style = alignment;
    DrawCall* s = record(recording_, std::move(c));
    if (s && checkPoints(recording_, s)) commit(recording_, s);
}

void MUIDrawManager::circle(const MPoint& center, const MVector& normal, double radius, bool filled) {
    DrawCall c;
    c.op = DrawOp::Circle;
    c.points = onePoint(center);
    c.normal = normal;
    c.value = radius;
    c.filled = filled;
    DrawCall* s = record(recording_, std::move(c));
    if (!s || !checkPoints(recording_, s)) return;
    // Written as a negation so that a NaN radius is refused too, while 0 passes. A zero normal
    // gives the circle no plane to lie in.
    if (!(radius >= 0.0) || normal.length() == 0.0)
        return refuse(recording_, s, "needs a non-negative radius and a non-zero normal");
    commit(recording_, s);
}

void MUIDrawManager::sphere(const MPoint& center, double radius, bool filled) {
    DrawCall c;
    c.op = DrawOp::Sphere;
    c.points = onePoint(center);
    c.value = radius;
    c.filled = filled;
    DrawCall* s = record(recording_, std::move(c));
    if (!s || !checkPoints(recording_, s)) return;
    if (!(radius >= 0.0)) return refuse(recording_, s, "needs a non-negative radius");
    commit(recording_, s);
}

}  // namespace MHWRender
