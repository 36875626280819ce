#pragma once
// The "slides" HTML template: one slide of a title and a list of points, in a coloured box. The
// help overview and the icon upload screen fill it with their own texts.
#include <string>

class SlidesTemplate {
public:
    // The template with its placeholders replaced at every occurrence. Title and body are the
    // app's own HTML fragments; the colours are "#rrggbb". A missing template gives "".
    static std::string fill(const std::string& title, const std::string& body, const std::string& color,
                            const std::string& borderColor);
    // The folder relative references of the page resolve against (file://.../).
    static std::string baseURL();
};
