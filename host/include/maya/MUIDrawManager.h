// Collects the simple primitives (lines, points, meshes, text) a draw override adds in
// addUIDrawables. This host records every call, in order, with the draw state in force, for the
// viewport refresh to expose (vorlanhost/Viewport.h) and the SVG export to show.
//
// Rules the host enforces (a broken call is recorded as refused, with a problem naming it, and
// draws nothing):
// - primitives and state calls belong between beginDrawable and endDrawable; drawables do not
//   nest; each drawable starts from the default state (opaque mid grey, width 1, solid, point
//   size 1, depth priority 0, font size 12);
// - beginDrawInXray/endDrawInXray pair up inside one drawable; primitives between them are drawn
//   on top of the scene, where 2D coordinates are viewport pixels (origin bottom-left);
// - points must be finite; mesh indices must name existing positions; per-vertex normals and
//   colours must match the positions one to one; a list of segments or triangles must hold
//   whole pairs or triples (a lineList with an odd count draws its whole pairs and is noted).
#pragma once

#include <maya/MColor.h>
#include <maya/MColorArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MUintArray.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

namespace vorlanhost {
struct DrawRecording;
}

namespace MHWRender {

class MUIDrawManager {
public:
    enum LineStyle { kSolid = 0, kShortDotted = 1, kShortDashed = 2, kDashed = 3, kDotted = 4 };
    enum Primitive {
        kPoints = 0,
        kLines = 1,
        kLineStrip = 2,
        kClosedLine = 3,
        kTriangles = 4,
        kTriStrip = 5
    };
    enum Selectability { kNonSelectable = 0, kSelectable = 1, kAutomatic = 2 };
    enum PaintStyle { kFlat, kStippled, kShaded };
    enum FontSize { kDefaultFontSize = 12, kSmallFontSize = 9 };
    enum TextAlignment { kLeft, kCenter, kRight };

    void beginDrawable(Selectability selectability = kAutomatic, unsigned int selectionName = 0);
    void endDrawable();
    void beginDrawInXray();
    void endDrawInXray();

    void setColor(const MColor& color);
    void setLineWidth(float value);
    void setLineStyle(LineStyle style);
    void setLineStyle(unsigned int factor, unsigned short pattern);
    void setPointSize(float value);
    void setDepthPriority(unsigned int priority);
    void setFontSize(const unsigned int fontSize);

    MStatus lineList(const MPointArray& points, bool draw2D);
    MStatus lineStrip(const MPointArray& points, bool draw2D);
    MStatus points(const MPointArray& points, bool draw2D);
    void line(const MPoint& startPoint, const MPoint& endPoint);
    void line2d(const MPoint& startPoint, const MPoint& endPoint);
    void point(const MPoint& point);
    void mesh(Primitive mode, const MPointArray& position, const MVectorArray* normal = NULL,
              const MColorArray* color = NULL, const MUintArray* index = NULL,
              const MPointArray* texcoord = NULL);
    void mesh2d(Primitive mode, const MPointArray& position, const MColorArray* color = NULL,
                const MUintArray* index = NULL, const MPointArray* texcoord = NULL);
    void text(const MPoint& position, const MString& text, TextAlignment alignment = kLeft,
              const int* backgroundSize = NULL, const MColor* backgroundColor = NULL, bool dynamic = false);
    void circle(const MPoint& center, const MVector& normal, double radius, bool filled = false);
    void sphere(const MPoint& center, double radius, bool filled = false);

    MUIDrawManager(const MUIDrawManager&) = delete;
    MUIDrawManager& operator=(const MUIDrawManager&) = delete;

#ifdef VORLAN_HOST_INTERNALS
    // A draw manager writing into a recording.
    explicit MUIDrawManager(vorlanhost::DrawRecording* recording) : recording_(recording) {}
#endif

private:
    vorlanhost::DrawRecording* recording_;
};

}  // namespace MHWRender
