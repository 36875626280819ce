#pragma once
// Custom drawing: a view that draws itself overrides View::draw and records shapes, gradients,
// text and images here, in its own coordinates; the renderer replays them on a canvas. Call
// setNeedsDisplay() (View::redraw) when what the drawing depends on changes.
#include <string>
#include <vector>

#include "Platform/foundation/Value.h"
#include "Platform/ui/Geometry.h"

namespace ui {

class DrawingContext {
public:
    void fillRect(Rect r, Color c);
    void strokeRect(Rect r, Color c, double lineWidth = 1);
    void fillEllipse(Rect r, Color c);
    void strokeEllipse(Rect r, Color c, double lineWidth = 1);
    // An arc of the circle around `center` from `startAngle` to `endAngle` (radians, clockwise
    // from the positive x axis, as on the screen).
    void strokeArc(Point center, double radius, double startAngle, double endAngle, Color c, double lineWidth = 1);
    void line(Point from, Point to, Color c, double lineWidth = 1);
    // A closed polygon filled, or an open polyline stroked.
    void fillPolygon(const std::vector<Point>& points, Color c);
    void strokePolyline(const std::vector<Point>& points, Color c, double lineWidth = 1);
    // A linear gradient over `r` from `from` to `to` (points in the view) through evenly spaced colours.
    void linearGradient(Rect r, Point from, Point to, const std::vector<Color>& colors);
    void text(const std::string& s, Point origin, const Font& font, Color c,
              TextAlignment alignment = TextAlignment::Left);
    void image(const Image& image, Rect r);

    const fnd::ValueList& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }

private:
    void add(const char* op, fnd::Value cmd);
    fnd::ValueList commands_;
};

}  // namespace ui
