#pragma once
// Points, sizes, rectangles, colours, fonts and images of the screen model. Distances are points.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < maxX() && p.y < maxY(); }
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 0;  // 0..1; alpha 0 is clear
    bool operator==(const Color&) const = default;

    static Color rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    static Color white(double w, double a = 1.0) { return {w, w, w, a}; }
    static Color clear() { return {}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color lightGray() { return white(2.0 / 3.0); }
    static Color gray() { return white(0.5); }
    static Color darkGray() { return white(1.0 / 3.0); }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }
    bool isClear() const { return alpha <= 0; }
    // "rgba(r,g,b,a)" for the renderer.
    std::string css() const;
};

struct Font {
    std::string name;  // empty: the system font
    double size = 17;
    bool bold = false;
    bool condensed = false;  // the face's condensed width (the page draws its normal width)
    bool operator==(const Font&) const = default;
    static Font system(double size) { return {"", size, false, false}; }
    static Font boldSystem(double size) { return {"", size, true, false}; }
    static Font named(std::string name, double size) { return {std::move(name), size, false, false}; }
};

enum class TextAlignment { Left, Center, Right };

// An image: a resource name ("Icon60.png"), or bytes the user supplied (a photo). Template images
// are drawn in a tint colour.
struct Image {
    std::string name;
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    std::string mimeType;  // of data
    bool isTemplate = false;
    Size size;

    bool empty() const { return name.empty() && !data; }
    static Image named(std::string n) { return Image{std::move(n), nullptr, {}, false, {}}; }
    static Image fromData(std::vector<std::uint8_t> bytes, std::string mime) {
        return Image{
            {}, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), std::move(mime), false, {}};
    }
    Image asTemplate() const {
        Image i = *this;
        i.isTemplate = true;
        return i;
    }
    bool operator==(const Image& o) const { return name == o.name && data == o.data && isTemplate == o.isTemplate; }
};

// How the renderer names an image: its resource name, or "blob:N" for bytes kept in the blob store.
std::string imageRef(const Image& image);
// The bytes and type behind a "blob:N" reference (thread-safe; for the renderer's server).
std::optional<std::pair<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>> imageBlob(
    const std::string& ref);

}  // namespace ui
