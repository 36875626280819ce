#pragma once
// The catalogue name of a screen in tests: a stand-in's own name, or the screen's class; and the name
// a test gives a view in its messages.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "Platform/ui/View.h"
#include "Platform/ui/ViewController.h"
#include "support/CatalogueStandIn.h"

namespace testenv {

inline std::string screenName(const ui::ViewController* screen) {
    if (!screen) return "";
    if (auto* standIn = dynamic_cast<const StandInScreen*>(screen)) return standIn->screenName();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(*screen).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : "?";
}

// A view by its accessibility label, else its outlet name, else the text it shows, else its kind.
inline std::string viewName(const ui::View& v) {
    if (!v.accessibilityLabel().empty()) return v.accessibilityLabel();
    if (!v.outletName().empty()) return v.outletName();
    if (!v.displayedText().empty()) return v.displayedText();
    return ui::viewKindName(v.kind());
}

}  // namespace testenv
