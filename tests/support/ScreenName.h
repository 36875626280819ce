#pragma once
// The catalogue name of a screen in tests: a placeholder's own name, or a built screen's class.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "Classes/screens/home/PlaceholderViewController.h"
#include "Platform/ui/ViewController.h"

namespace testenv {

inline std::string screenName(const ui::ViewController* screen) {
    if (!screen) return "";
    if (auto* placeholder = dynamic_cast<const PlaceholderViewController*>(screen)) return placeholder->screenName();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(*screen).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : "?";
}

}  // namespace testenv
