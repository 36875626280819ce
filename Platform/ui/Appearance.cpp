/*
 * Holds the one shared look; reset assigns over it in place, so references to it stay valid.
 */
#include "Platform/ui/Appearance.h"

namespace ui {

Appearance& Appearance::shared() {
    static Appearance appearance;
    return appearance;
}

void Appearance::reset() { shared() = Appearance{}; }

}  // namespace ui
