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
// Every entry may carry "class", "frame", "backgroundColor", "tag", "hidden", "alpha",
// "cornerRadius", "autoresizing", "accessibilityLabel", "outlet" and "subviews"; each class adds its
// own keys (see the table in Layout.cpp): View, Label, Button, TextField, TextView, Switch,
// SegmentedControl, Slider, DatePicker, PickerView, ImageView, ActivityIndicatorView, ProgressView,
// WebView, SearchBar, Toolbar, ScrollView, TableView. More classes join with registerViewClass.
//
// Layout mistakes are the programmer's: an unknown class or key, an outlet or action the owner does
// not have, an outlet of the owner the layout leaves unbound, "delegate": "owner" on an owner that
// is not that delegate, a layout that is missing or does not parse. They are logged; in strict mode
// (the tests) they throw LayoutError.
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "Platform/foundation/Value.h"
#include "Platform/ui/View.h"

namespace ui {

class Control;
class TextField;
class ViewController;

class LayoutError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Layout {
public:
    using Builder = std::function<std::shared_ptr<View>(ViewController& owner)>;

    // One entry of a layout as a view class builder sees it.
    class Entry {
    public:
        Entry(const fnd::Value& description, ViewController* owner) : d_(description), owner_(owner) {}
        const fnd::Value& operator[](const std::string& key) const { return d_[key]; }
        bool has(const std::string& key) const { return d_.contains(key); }
        Rect frame() const;
        // A text of the layout (an English wording), localised; "" when absent.
        std::string text(const std::string& key) const;
        Font font(Font fallback) const;
        TextAlignment alignment(TextAlignment fallback) const;
        Color color(const std::string& key) const;
        // Connects the entry's "action" to the owner's handler of that name.
        void bindAction(Control& control, bool valueChanged) const;
        // The owner as the delegate type T when the entry says "delegate": "owner", else nullptr.
        template <typename T>
        T* ownerAs() const {
            if (!owner_ || d_["delegate"].asString() != "owner") return nullptr;
            auto* t = dynamic_cast<T*>(owner_);
            if (!t) problem("the owner is not the delegate the entry names (\"delegate\": \"owner\")");
            return t;
        }
        void problem(const std::string& what) const;

    private:
        const fnd::Value& d_;
        ViewController* owner_;
    };

    // How an entry of class `name` becomes a view: the keys it reads besides the common ones.
    struct ViewClass {
        std::set<std::string> keys;
        std::function<std::shared_ptr<View>(const Entry&)> make;
    };
    static void registerViewClass(const std::string& name, ViewClass viewClass);
    // A text field class of one's own takes the TextField keys: register it with these keys and
    // a builder that hands its new field to buildTextField.
    static const std::set<std::string>& textFieldKeys();
    static std::shared_ptr<View> buildTextField(const Entry& entry, std::shared_ptr<TextField> field);

    // Registers a layout written as code under `name` (it wins over a file of that name).
    static void registerBuilder(const std::string& name, Builder builder);
    static bool exists(const std::string& name);
    // Builds the layout for `owner` and checks the owner's outlets are all bound; nullptr when
    // there is none or the file does not parse.
    static std::shared_ptr<View> load(const std::string& name, ViewController& owner);
    // Builds views from a parsed layout description.
    static std::shared_ptr<View> build(const fnd::Value& description, ViewController* owner);
    // The layout of `base` for the current device kind: `base`_iPad on tablets and `base`_iP6 on
    // larger phones when such a layout exists, else `base`.
    static std::string forDevice(const std::string& base);
    // The name for the current device kind among the variants a screen has.
    static std::string forDevice(const std::string& phone, const std::string& largePhone, const std::string& tablet);
    // "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..255 / alpha 0..1.
    static Color parseColor(const fnd::Value& v);

    // Strict: layout mistakes throw LayoutError instead of only being logged.
    static void setStrict(bool on);
    static bool isStrict();
    // Logs the mistake; throws LayoutError in strict mode.
    static void problem(const std::string& message);
};

}  // namespace ui
