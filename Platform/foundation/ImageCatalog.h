#pragma once
// The app's own images by the names the screens ask for ("DBWallet.png", "menu"): each name is an
// icon of the open icon set the app ships, listed in one table, images/image-map.json among the
// resources:
//
//   { "iconSet": "lucide-static", "color": "#34aadc",
//     "images": { "DBWallet.png": {"icon": "wallet", "template": true},
//                 "RedRing.png": {"icon": "circle", "template": false, "color": "#ff3a30"}, ... } }
//
// The build copies every listed icon into the resources as images/icons/<icon>.<rrggbb>.svg, its
// lines drawn in the entry's colour (else the table's "color"): the colour an image shows when it is
// drawn as it is. A template image takes the tint of the view that shows it instead.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fnd {

struct CatalogImage {
    std::string file;  // relative to the resources folder
    bool isTemplate = false;
    bool operator==(const CatalogImage&) const = default;
};

class ImageCatalog {
public:
    // The table of `resourcesDir`. A missing or unreadable table gives an empty catalogue (logged);
    // an entry without an icon or with a colour that is not "#rrggbb" is left out (logged).
    static ImageCatalog load(const std::string& resourcesDir);
    // The table of that folder, read once per folder and kept (thread-safe).
    static std::shared_ptr<const ImageCatalog> of(const std::string& resourcesDir);
    // The table of the app's resources folder (fnd::Files::resourcesDir()).
    static std::shared_ptr<const ImageCatalog> shared();

    // The image of `name`; a name without an extension is also found with ".png" ("menu").
    std::optional<CatalogImage> find(std::string_view name) const;
    std::vector<std::string> names() const;
    std::size_t size() const { return images_.size(); }

    // Where the build puts `icon` drawn in `color` ("#rrggbb"), relative to the resources folder.
    static std::string stagedFile(std::string_view icon, std::string_view color);
    // The width and height that an SVG document's root element declares, in points.
    static std::optional<std::pair<double, double>> svgSize(std::string_view svg);

private:
    std::map<std::string, CatalogImage, std::less<>> images_;
};

}  // namespace fnd
