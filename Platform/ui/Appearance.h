#pragma once
// The look every control of a kind takes when it is made, as an app sets it once at launch (its
// theme): controls made afterwards start from it, those made before keep theirs, and a setting made
// on one control later wins over it.
//
//   ui::Appearance::shared().switchOnTint = accent;   // every switch made from now on
#include <optional>

#include "Platform/ui/Geometry.h"

namespace ui {

// How a navigation bar draws its background and its title.
struct NavigationBarAppearance {
    bool opaqueBackground = false;
    std::optional<Color> backgroundColor;
    std::optional<Font> titleFont;
    bool operator==(const NavigationBarAppearance&) const = default;
};

struct Appearance {
    std::optional<Color> segmentedControlTint;
    // The title font of navigation bars (their title's text attributes); a bar appearance's own
    // title font wins over it.
    std::optional<Font> navigationBarTitleFont;
    // What navigation bars draw, at rest and with their content scrolled to the edge.
    std::optional<NavigationBarAppearance> navigationBarStandard;
    std::optional<NavigationBarAppearance> navigationBarScrollEdge;
    // Space above each section header of a table; the platform adds none of its own.
    std::optional<double> tableSectionHeaderTopPadding;
    std::optional<Color> switchOnTint;

    bool operator==(const Appearance&) const = default;
    static Appearance& shared();
    // Back to the platform's own look.
    static void reset();
};

}  // namespace ui
