// SVG export of a recorded viewport frame: a picture of what the locators drew, for a person to
// look at. Painter's order (calls in order, x-ray primitives after everything else); no depth
// test and no clipping beyond dropping primitives with a point behind the camera.
#include <vorlanhost/Viewport.h>

#include <maya/MFrameContext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "viewport/DrawStyle.h"

namespace vorlanhost {

namespace {

using MHWRender::MUIDrawManager;

// Turns a recorded frame and optional meshes into SVG text. toSvg writes the background, then the
// shaded surfaces, then one group per locator and pass, with a Writer that turns each draw call
// into elements. Positions go through a Projector, which maps locator or world space to picture
// pixels and refuses points that can't be shown. SVG has no depth buffer, so the order of writing
// alone decides what covers what.
struct Projector {
    const ViewportCamera& camera;
    MHWRender::MFrameContext context;
    MMatrix view;
    MMatrix object;  // the locator's world matrix for 3D points

    // SVG position of a recorded point; false when a 3D point is not in front of the camera.
    bool toSvg(const MPoint& p, bool twoD, double& sx, double& sy) const {
        double x = p.x, y = p.y;
        // 2D points are already viewport pixels and skip both the matrix and the camera test.
        if (!twoD) {
            const MPoint world = p * object;
            // The camera looks along -z in its own space, so points in front have a negative z.
            // The test must come before the projection, since dividing by depth would mirror
            // points from behind into the picture.
            if ((world * view).z >= 0.0) return false;
            context.worldToViewport(world, x, y);
        }
        sx = x - camera.originX;
        // SVG's y axis runs downwards, while the viewport counts up from the bottom.
        sy = camera.height - (y - camera.originY);
        // Refusing infinite and NaN results keeps them from being written as coordinates, which
        // would make the element invalid.
        return std::isfinite(sx) && std::isfinite(sy);
    }
};

// Fixed at three decimals, so 1.23456 becomes "1.235" and no exponent is ever written.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Makes text fit for both element content and quoted attributes. Each character is handled once,
// so an added "&" is not escaped again: "a<b" becomes "a&lt;b".
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // The unsigned cast matters where char is signed: bytes of multi-byte UTF-8 characters
            // would be negative there, count as control characters and turn into "?".
            default:
                // Control characters other than tab and newlines are not allowed in XML 1.0.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    out += '?';
                else
                    out += c;
        }
    return out;
}

// Channels are clamped before they are scaled and rounded, so each lands in 0..255; 0.5 gives
// 127.5 and is written as 128. Alpha is not part of it and goes into a separate opacity attribute.
std::string rgb(const MColor& c) {
    auto byte = [](float v) {
        return std::to_string(static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
    };
    return "rgb(" + byte(c.r) + "," + byte(c.g) + "," + byte(c.b) + ")";
}

std::string opacity(const MColor& c) {
    return num(std::clamp(static_cast<double>(c.a), 0.0, 1.0));
}

// Whole lengths are written without decimals and others with three, so 4 and 2.5 give "4 2.500". A
// solid line gives an empty string, which strokeAttrs takes as a sign to leave the attribute out.
std::string dashArray(const DrawState& s) {
    std::string out;
    for (double d : dashLengths(s)) {
        out += out.empty() ? "" : " ";
        out += d == std::floor(d) ? std::to_string(static_cast<long>(d)) : num(d);
    }
    return out;
}

// The result starts with a space so that it can follow another attribute directly. fill="none" is
// needed because SVG fills shapes black by default.
std::string strokeAttrs(const DrawState& s) {
    std::string a = " fill=\"none\" stroke=\"" + rgb(s.color) + "\" stroke-opacity=\"" + opacity(s.color) +
                    "\" stroke-width=\"" + num(s.lineWidth) + "\"";
    const std::string dash = dashArray(s);
    if (!dash.empty()) a += " stroke-dasharray=\"" + dash + "\"";
    return a;
}

// Writes the primitives of one locator. The stream and the projector are held by reference and
// must outlive it.
class Writer {
public:
    Writer(std::ostringstream& out, const Projector& proj) : out_(out), proj_(proj) {}

    // Projects all points first, then passes the flat x, y list to the helper for the operation.
    // Point i sits at 2 * i and 2 * i + 1, so indices into c.points work on the projected list as
    // well.
    void primitive(const DrawCall& c) {
        const char* cls = drawOpName(c.op);
        const bool twoD = c.draw2D || c.op == DrawOp::Line2d || c.op == DrawOp::Mesh2d;
        std::vector<double> xy;
        for (const MPoint& p : c.points) {
            double x, y;
            // One point that can't be shown drops the whole primitive. Leaving out just that point
            // would shift the indices of those after it.
            if (!proj_.toSvg(p, twoD, x, y)) return;
            xy.push_back(x);
            xy.push_back(y);
        }
        const std::vector<unsigned int> order = drawOrder(c);
        switch (c.op) {
            case DrawOp::LineList:
            case DrawOp::Line:
            case DrawOp::Line2d:
                return path(cls, segments(xy, nullptr), strokeAttrs(c.state));
            case DrawOp::LineStrip:
                return path(cls, strip(xy, nullptr, false), strokeAttrs(c.state));
            case DrawOp::Points:
            case DrawOp::Point:
                return dots(cls, xy, nullptr, c.state);
            case DrawOp::Mesh:
            case DrawOp::Mesh2d:
                return mesh(cls, c, xy, order);
            case DrawOp::Text:
                return text(cls, c, xy);
            // Circle takes the call itself, because its ring has to be sampled in the locator's
            // space before it is projected.
            case DrawOp::Circle:
                return circle(cls, c);
            case DrawOp::Sphere:
                return sphere(cls, c, xy);
            default:
                return;
        }
    }

private:
    std::string at(const std::vector<double>& xy, unsigned int i) const {
        return num(xy[2 * i]) + " " + num(xy[2 * i + 1]);
    }
    // Builds separate lines in one path: four points give "M p0 L p1 M p2 L p3". A null order
    // means the points in turn, and a last point without a partner is ignored.
    std::string segments(const std::vector<double>& xy, const std::vector<unsigned int>* order) const {
        std::string d;
        const size_t n = order ? order->size() : xy.size() / 2;
        for (size_t i = 0; i + 1 < n; i += 2) {
            const unsigned int a = order ? (*order)[i] : i, b = order ? (*order)[i + 1] : i + 1;
            d += (d.empty() ? "M " : " M ") + at(xy, a) + " L " + at(xy, b);
        }
        return d;
    }
    // Builds one connected line, with a null order again meaning the points in turn. "Z" closes it
    // only when there are more than two points, as two would only retrace the same line.
    std::string strip(const std::vector<double>& xy, const std::vector<unsigned int>* order,
                      bool closed) const {
        std::string d;
        const size_t n = order ? order->size() : xy.size() / 2;
        for (size_t i = 0; i < n; ++i)
            d += (i == 0 ? "M " : " L ") + at(xy, order ? (*order)[i] : static_cast<unsigned int>(i));
        if (closed && n > 2) d += " Z";
        return d;
    }
    void path(const char* cls, const std::string& d, const std::string& attrs) {
        // With no points or too few for a segment there is nothing to draw, so no empty element is
        // written.
        if (d.empty()) return;
        out_ << "    <path class=\"" << cls << "\" d=\"" << d << "\"" << attrs << "/>\n";
    }
    void dots(const char* cls, const std::vector<double>& xy, const std::vector<unsigned int>* order,
              const DrawState& s) {
        const size_t n = order ? order->size() : xy.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const unsigned int k = order ? (*order)[i] : static_cast<unsigned int>(i);
            out_ << "    <circle class=\"" << cls << "\" cx=\"" << num(xy[2 * k]) << "\" cy=\""
                 << num(xy[2 * k + 1]) << "\" r=\"" << num(s.pointSize * 0.5) << "\" fill=\"" << rgb(s.color)
                 << "\" fill-opacity=\"" << opacity(s.color) << "\"/>\n";
        }
    }
    void triangle(const char* cls, const std::vector<double>& xy, unsigned int a, unsigned int b,
                  unsigned int c, const MColor& color) {
        out_ << "    <path class=\"" << cls << "\" d=\"M " << at(xy, a) << " L " << at(xy, b) << " L "
             << at(xy, c) << " Z\" fill=\"" << rgb(color) << "\" fill-opacity=\"" << opacity(color)
             << "\" stroke=\"none\"/>\n";
    }
    void mesh(const char* cls, const DrawCall& c, const std::vector<double>& xy,
              const std::vector<unsigned int>& order) {
        auto colorOf = [&](unsigned int v) { return c.colors.empty() ? c.state.color : c.colors[v]; };
        switch (c.meshMode) {
            case MUIDrawManager::kTriangles:
                // Each triangle becomes its own element, since a path has one fill. It takes the
                // colour of its first corner.
                for (size_t i = 0; i + 2 < order.size(); i += 3)
                    triangle(cls, xy, order[i], order[i + 1], order[i + 2], colorOf(order[i]));
                return;
            case MUIDrawManager::kTriStrip:
                // Every index from the third on forms a triangle with the two before it.
                for (size_t i = 0; i + 2 < order.size(); ++i)
                    triangle(cls, xy, order[i], order[i + 1], order[i + 2], colorOf(order[i]));
                return;
            case MUIDrawManager::kLines:
                return path(cls, segments(xy, &order), strokeAttrs(c.state));
            case MUIDrawManager::kLineStrip:
            case MUIDrawManager::kClosedLine:
                return path(cls, strip(xy, &order, c.meshMode == MUIDrawManager::kClosedLine),
                            strokeAttrs(c.state));
            // Other modes are drawn as points, one for each index.
            default:
                return dots(cls, xy, &order, c.state);
        }
    }
    void text(const char* cls, const DrawCall& c, const std::vector<double>& xy) {
        // The recorded alignment becomes SVG's text-anchor, which places the text relative to its
        // point: centred on it, ending at it or, for other values, starting there.
        const char* anchor = c.style == MUIDrawManager::kCenter  ? "middle"
                             : c.style == MUIDrawManager::kRight ? "end"
                                                                 : "start";
        out_ << "    <text class=\"" << cls << "\" x=\"" << num(xy[0]) << "\" y=\"" << num(xy[1])
             << "\" font-size=\"" << c.state.fontSize << "\" text-anchor=\"" << anchor << "\" fill=\""
             << rgb(c.state.color) << "\" fill-opacity=\"" << opacity(c.state.color) << "\">"
             << escape(c.text) << "</text>\n";
    }
    // The ring is sampled in the locator's space and then projected, so scale and perspective turn
    // it into the right ellipse. If a single ring point can't be shown, the circle is dropped.
    void circle(const char* cls, const DrawCall& c) {
        std::vector<double> xy;
        for (const MPoint& p : circlePoints(c.points[0], c.normal, c.value)) {
            double x, y;
            if (!proj_.toSvg(p, false, x, y)) return;
            xy.push_back(x);
            xy.push_back(y);
        }
        const std::string attrs = c.filled ? " fill=\"" + rgb(c.state.color) + "\" fill-opacity=\"" +
                                                 opacity(c.state.color) + "\" stroke=\"none\""
                                           : strokeAttrs(c.state);
        path(cls, strip(xy, nullptr, true), attrs);
    }
    // Draws the sphere as a true SVG circle. Its pixel radius is measured by projecting the centre
    // and a point one radius to the camera's right: a centre at x = 400 and an edge at x = 430
    // give r = 30.
    void sphere(const char* cls, const DrawCall& c, const std::vector<double>& xy) {
        // The projected radius along the camera's right axis (the first column of the view).
        const MMatrix& v = proj_.view;
        // Points are row vectors multiplied from the left, so the camera's axes stand in the
        // columns of the view matrix, here in world space.
        const MVector right(v[0][0], v[1][0], v[2][0]);
        const MMatrix inv = proj_.object.inverse();
        double x, y;
        const MPoint worldCenter = c.points[0] * proj_.object;
        // The offset is added in world space, so the locator's scale does not change the radius.
        // The inverse cancels the object matrix that toSvg applies again.
        if (!proj_.toSvg((worldCenter + right * c.value) * inv, false, x, y)) return;
        const double r = std::hypot(x - xy[0], y - xy[1]);
        out_ << "    <circle class=\"" << cls << "\" cx=\"" << num(xy[0]) << "\" cy=\"" << num(xy[1])
             << "\" r=\"" << num(r) << "\"";
        if (c.filled)
            out_ << " fill=\"" << rgb(c.state.color) << "\" fill-opacity=\"" << opacity(c.state.color)
                 << "\"";
        else
            out_ << strokeAttrs(c.state);
        out_ << "/>\n";
    }

    std::ostringstream& out_;
    const Projector& proj_;
};

// The meshes' triangles, flat shaded under a headlight and sorted farthest first (by the depth
// of their centres), as one group.
void writeSurfaces(std::ostringstream& out, const ViewportCamera& cam,
                   const std::vector<ViewportMesh>& meshes) {
    const MMatrix view = cam.viewMatrix();
    // The object matrix is the identity because the meshes' points are already in world space.
    const Projector proj{cam,
                         MHWRender::MFrameContext(view, cam.projectionMatrix(), cam.originX, cam.originY,
                                                  cam.width, cam.height, MDagPath()),
                         view, MMatrix()};
    // One triangle ready to be written: its mean camera-space z for sorting, its projected corners
    // as x, y pairs and its brightness. Faces of all meshes go into one list, so that they sort
    // against each other.
    struct Face {
        double depth;
        double xy[6];
        double shade;
    };
    std::vector<Face> faces;
    for (const ViewportMesh& m : meshes)
        for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            Face f{};
            MPoint corner[3];
            bool seen = true;
            for (int k = 0; k < 3 && seen; ++k) {
                const int id = m.triangles[t + static_cast<size_t>(k)];
                // A triangle with an index outside the mesh's points is skipped, and so is one
                // with a corner that can't be projected.
                if (id < 0 || static_cast<size_t>(id) >= m.points.size()) {
                    seen = false;
                    break;
                }
                // Two versions of each corner are kept: camera space for normal and depth, pixels
                // for the drawing.
                corner[k] = m.points[static_cast<size_t>(id)] * view;
                seen = proj.toSvg(m.points[static_cast<size_t>(id)], false, f.xy[2 * k], f.xy[2 * k + 1]);
            }
            if (!seen) continue;
            const MVector normal = ((corner[1] - corner[0]) ^ (corner[2] - corner[0])).normal();
            // In the camera's frame the headlight shines along -z.
            f.shade = kSurfaceAmbient + (1.0 - kSurfaceAmbient) * std::fabs(normal.z);
            f.depth = (corner[0].z + corner[1].z + corner[2].z) / 3.0;
            faces.push_back(f);
        }
    // Depths are negative in front of the camera, so ascending order puts the farthest first: -20
    // comes before -5. The stable sort keeps faces of equal depth in mesh order, so the same input
    // gives the same picture.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Face& a, const Face& b) { return a.depth < b.depth; });
    out << "  <g id=\"meshes\">\n";
    for (const Face& f : faces) {
        const MColor c(static_cast<float>(kSurfaceColor[0] * f.shade / 255.0),
                       static_cast<float>(kSurfaceColor[1] * f.shade / 255.0),
                       static_cast<float>(kSurfaceColor[2] * f.shade / 255.0));
        // The thin stroke in the fill's own colour covers the hairline gaps that antialiasing
        // would otherwise leave between neighbouring triangles.
        out << "    <path class=\"surface\" d=\"M " << num(f.xy[0]) << " " << num(f.xy[1]) << " L "
            << num(f.xy[2]) << " " << num(f.xy[3]) << " L " << num(f.xy[4]) << " " << num(f.xy[5])
            << " Z\" fill=\"" << rgb(c) << "\" stroke=\"" << rgb(c) << "\" stroke-width=\"0.5\"/>\n";
    }
    out << "  </g>\n";
}

}  // namespace

std::string toSvg(const ViewportFrame& frame, const std::vector<ViewportMesh>& meshes) {
    const ViewportCamera& cam = frame.camera;
    // The constants run from 0 to 255, while MColor holds 0 to 1; rgb scales them back when
    // writing.
    const MColor background(kPictureBackground[0] / 255.0f, kPictureBackground[1] / 255.0f,
                            kPictureBackground[2] / 255.0f);
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << cam.width << "\" height=\"" << cam.height
        << "\" viewBox=\"0 0 " << cam.width << " " << cam.height << "\">\n"
        << "  <rect class=\"background\" width=\"" << cam.width << "\" height=\"" << cam.height
        << "\" fill=\"" << rgb(background) << "\"/>\n";
    // Surfaces come before the locators' groups, so primitives are painted over them even when
    // they lie behind.
    if (!meshes.empty()) writeSurfaces(out, cam, meshes);
    for (const bool xrayPass : {false, true})
        for (const LocatorDraw& d : frame.draws) {
            Projector proj{cam,
                           MHWRender::MFrameContext(cam.viewMatrix(), cam.projectionMatrix(), cam.originX,
                                                    cam.originY, cam.width, cam.height, MDagPath()),
                           cam.viewMatrix(), d.worldMatrix};
            Writer writer(out, proj);
            bool any = false;
            // Looks ahead for a primitive of this pass, so that a locator without one gets no
            // group.
            for (const DrawCall& c : d.primitives) any = any || c.state.xray == xrayPass;
            if (!any) continue;
            // The suffix keeps the ids of a locator's two groups apart, as ids must be unique
            // within an SVG document.
            out << "  <g id=\"locator:" << escape(d.path) << (xrayPass ? ":xray" : "") << "\">\n";
            for (const DrawCall& c : d.primitives)
                if (c.state.xray == xrayPass) writer.primitive(c);
            out << "  </g>\n";
        }
    out << "</svg>\n";
    return out.str();
}

}  // namespace vorlanhost
