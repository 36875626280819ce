#pragma once
// Images by file name: an app image of the icon catalogue first, else a resource file
// (Resources/images), else a file of the user's icon folder. A name never leaves its folder. ImageCache turns what is
// found into screen images.
#include <optional>
#include <string>

struct FoundImage {
    std::string name;
    // Among the app's resources: the page finds it by name, so no bytes travel.
    bool isResource = false;
    // The file's bytes, for a user icon.
    std::string bytes;
    std::string mimeType;
    // The size a PNG's header or an SVG's root element declares; 0 for other kinds, which draw at
    // their own size.
    double width = 0;
    double height = 0;
};

class ImageLookup {
public:
    // Nothing (and a log line) for a name that is empty, names another folder, or has no file.
    static std::optional<FoundImage> find(const std::string& name);
};
