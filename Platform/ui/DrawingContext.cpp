/*
 * Turns each drawing call into one record and appends it to a list, which keeps the order of the
 * calls. The public methods fill in geometry and CSS colours, and add() puts in the operation's
 * name and stores the record. Nothing is painted here.
 */
#include "Platform/ui/DrawingContext.h"

namespace ui {

namespace {
fnd::Value rect(Rect r) { return fnd::ValueList{r.x, r.y, r.width, r.height}; }
fnd::Value points(const std::vector<Point>& pts) {
    // Flattens the points into one list of coordinates: (1, 2) and (3, 4) become 1, 2, 3, 4. The
    // list is sized first because the loop writes by index.
    fnd::ValueList out(pts.size() * 2);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        out[2 * i] = fnd::Value(pts[i].x);
        out[2 * i + 1] = fnd::Value(pts[i].y);
    }
    return out;
}
}  // namespace

void DrawingContext::add(const char* op, fnd::Value cmd) {
    cmd["op"] = op;
    commands_.push_back(std::move(cmd));
}

namespace {
// A rectangle or ellipse, filled, or stroked `lineWidth` wide.
fnd::Value shape(Rect r, Color c, bool filled, double lineWidth) {
    fnd::Value v;
    v["rect"] = rect(r);
    // A record has either "fill" or "stroke", and a width only with "stroke"; that is how the two
    // uses of one operation are told apart.
    v[filled ? "fill" : "stroke"] = c.css();
    if (!filled) v["width"] = lineWidth;
    return v;
}
}  // namespace

void DrawingContext::fillRect(Rect r, Color c) { add("rect", shape(r, c, true, 0)); }
void DrawingContext::strokeRect(Rect r, Color c, double lineWidth) { add("rect", shape(r, c, false, lineWidth)); }
void DrawingContext::fillEllipse(Rect r, Color c) { add("ellipse", shape(r, c, true, 0)); }
void DrawingContext::strokeEllipse(Rect r, Color c, double lineWidth) { add("ellipse", shape(r, c, false, lineWidth)); }

void DrawingContext::strokeArc(Point center, double radius, double startAngle, double endAngle, Color c,
                               double lineWidth) {
    fnd::Value v;
    v["center"] = fnd::ValueList{center.x, center.y};
    v["radius"] = radius;
    v["start"] = startAngle;
    v["end"] = endAngle;
    v["stroke"] = c.css();
    v["width"] = lineWidth;
    add("arc", std::move(v));
}

// Recorded as a "path" of two points, with no operation of its own.
void DrawingContext::line(Point from, Point to, Color c, double lineWidth) { strokePolyline({from, to}, c, lineWidth); }

void DrawingContext::fillPolygon(const std::vector<Point>& pts, Color c) {
    fnd::Value v;
    v["points"] = points(pts);
    v["fill"] = c.css();
    // Shares "path" with strokePolyline(); the "fill" key marks this one as the filled polygon.
    add("path", std::move(v));
}

void DrawingContext::strokePolyline(const std::vector<Point>& pts, Color c, double lineWidth) {
    fnd::Value v;
    v["points"] = points(pts);
    v["stroke"] = c.css();
    v["width"] = lineWidth;
    add("path", std::move(v));
}

void DrawingContext::linearGradient(Rect r, Point from, Point to, const std::vector<Color>& colors) {
    fnd::Value v;
    v["rect"] = rect(r);
    v["from"] = fnd::ValueList{from.x, from.y};
    v["to"] = fnd::ValueList{to.x, to.y};
    // Holds colours without positions, so their order alone places them along the gradient.
    fnd::ValueList stops;
    for (auto& c : colors) stops.push_back(c.css());
    v["colors"] = std::move(stops);
    add("gradient", std::move(v));
}

void DrawingContext::text(const std::string& s, Point origin, const Font& font, Color c, TextAlignment alignment) {
    fnd::Value v;
    v["text"] = s;
    v["at"] = fnd::ValueList{origin.x, origin.y};
    v["size"] = font.size;
    // A font counts as bold by its flag or by "Bold" in its name, matched with that capital. The
    // key is left out for other fonts.
    if (font.bold || font.name.find("Bold") != std::string::npos) v["bold"] = true;
    v["fill"] = c.css();
    // A record without "align" means left.
    if (alignment != TextAlignment::Left) v["align"] = alignment == TextAlignment::Center ? "center" : "right";
    add("text", std::move(v));
}

void DrawingContext::image(const Image& img, Rect r) {
    fnd::Value v;
    v["image"] = imageRef(img);
    v["rect"] = rect(r);
    add("image", std::move(v));
}

}  // namespace ui
