/*
 * Holds one image and its fitting mode, and writes both into the node the renderer draws from. The
 * setters call `changed()` even when the new value equals the old.
 */
#pragma once
// Shows an image (a resource name or bytes), tinted when it is a template image.
#include "Platform/ui/View.h"

namespace ui {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {}) : View(frame) {}
    // The base is built before `image_`, so the size is read before the move. `Image::named`
    // leaves the size zero, giving an empty frame.
    explicit ImageView(Image image) : View({0, 0, image.size.width, image.size.height}), image_(std::move(image)) {}
    ViewKind kind() const override { return ViewKind::Image; }
    const Image& image() const { return image_; }
    void setImage(Image image) {
        image_ = std::move(image);
        changed();
    }
    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode m) {
        mode_ = m;
        changed();
    }
    // Empty for an image made from bytes, which has no name.
    std::string displayedText() const override { return image_.name; }
    void describe(fnd::Value& node) const override {
        View::describe(node);
        if (!image_.empty()) node["image"] = imageRef(image_);
        if (image_.isTemplate) node["tint"] = tintColor().css();
        // Indexed by ContentMode, so both orders must match: ScaleAspectFit is 1, "contain".
        static const char* fits[] = {"fill", "contain", "cover", "none"};
        node["fit"] = fits[static_cast<int>(mode_)];
    }

private:
    Image image_;
    ContentMode mode_ = ContentMode::ScaleToFill;
};

}  // namespace ui
