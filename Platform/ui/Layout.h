#pragma once
// Layouts: a screen's views as data (Resources/layouts/NAME.json) or as code registered under a
// name. Loading builds the views, binds "outlet" names to the owner's slots, connects "action"
// names to the owner's actions, and makes the owner the delegate where "delegate" is "owner".
//
// A layout file is one view object:
//   {"class": "View", "frame": [0, 0, 320, 416], "backgroundColor": "#efeff4",
//    "subviews": [{"class": "TextField", "outlet": "name", "frame": [20, 20, 280, 31],
//                  "placeholder": "Description", "border": "rounded", "delegate": "owner"},
//                 {"class": "Button", "outlet": "saveButton", "title": "Save", "action": "save"}]}
// Classes: View, Label, Button, TextField, TextView, Switch, SegmentedControl, Slider, DatePicker,
// PickerView, ImageView, ActivityIndicatorView, ProgressView, WebView, SearchBar, Toolbar,
// ScrollView, TableView.
#include <functional>
#include <memory>
#include <string>

#include "Platform/foundation/Value.h"
#include "Platform/ui/View.h"

namespace ui {

class ViewController;

class Layout {
public:
    using Builder = std::function<std::shared_ptr<View>(ViewController& owner)>;

    // Registers a layout written as code under `name` (it wins over a file of that name).
    static void registerBuilder(const std::string& name, Builder builder);
    static bool exists(const std::string& name);
    // Builds the layout for `owner`; nullptr when there is none or the file does not parse.
    static std::shared_ptr<View> load(const std::string& name, ViewController& owner);
    // Builds views from a parsed layout description.
    static std::shared_ptr<View> build(const fnd::Value& description, ViewController* owner);
    // The name for the current device kind among the variants a screen has.
    static std::string forDevice(const std::string& phone, const std::string& largePhone, const std::string& tablet);
    // "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..255 / alpha 0..1.
    static Color parseColor(const fnd::Value& v);
};

}  // namespace ui
