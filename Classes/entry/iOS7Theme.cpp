#include "Classes/entry/iOS7Theme.h"

ui::Color iOS7Theme::navigationBarTintColor() {
    static const ui::Color tint = ui::Color::rgb(52, 170, 220);
    return tint;
}
