#pragma once
// Icons by file name for the screens: the images ImageLookup finds, kept in memory for the life of
// the process. Both look-ups share one cache keyed by the name, so whichever asks first for a name
// decides whether it is kept as a template image.
#include <optional>
#include <string>

#include "Platform/ui/Geometry.h"

class ImageCache {
public:
    static std::optional<ui::Image> getImage(const std::string& name);
    // The image drawn as a template (tinted by its view).
    static std::optional<ui::Image> getTemplateImage(const std::string& name);
    static void clearCache();
    // The same picture, to be drawn at that size.
    static ui::Image imageWithImage(const ui::Image& image, ui::Size size);
};
