#include "Platform/ui/Layout.h"

#include <map>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/DatePicker.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/PickerView.h"
#include "Platform/ui/ProgressView.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Slider.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Toolbar.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

namespace ui {

namespace {

std::map<std::string, Layout::Builder>& builders() {
    static std::map<std::string, Layout::Builder> b;
    return b;
}

std::string layoutPath(const std::string& name) { return fnd::Files::resourcePath("layouts/" + name + ".json"); }

Rect rectOf(const fnd::Value& v) {
    const auto* l = v.list();
    if (!l || l->size() != 4) return {};
    return {(*l)[0].asReal(), (*l)[1].asReal(), (*l)[2].asReal(), (*l)[3].asReal()};
}

Font fontOf(const fnd::Value& v, Font fallback) {
    if (v.isNumber()) return Font::system(v.asReal());
    if (!v.isDict()) return fallback;
    Font f = fallback;
    if (v.contains("size")) f.size = v["size"].asReal();
    if (v.contains("bold")) f.bold = v["bold"].asBool();
    if (v.contains("name")) f.name = v["name"].asString();
    return f;
}

TextAlignment alignmentOf(const fnd::Value& v, TextAlignment fallback) {
    const std::string a = v.asString();
    if (a == "center") return TextAlignment::Center;
    if (a == "right") return TextAlignment::Right;
    if (a == "left") return TextAlignment::Left;
    return fallback;
}

unsigned maskOf(const fnd::Value& v) {
    static const std::map<std::string, unsigned> names{
        {"flexibleLeftMargin", FlexibleLeftMargin}, {"flexibleWidth", FlexibleWidth},
        {"flexibleRightMargin", FlexibleRightMargin}, {"flexibleTopMargin", FlexibleTopMargin},
        {"flexibleHeight", FlexibleHeight}, {"flexibleBottomMargin", FlexibleBottomMargin}};
    unsigned mask = 0;
    if (const auto* l = v.list())
        for (auto& n : *l)
            if (auto it = names.find(n.asString()); it != names.end()) mask |= it->second;
    return mask;
}

// Texts in layouts are English wordings, shown localised.
std::string text(const fnd::Value& d, const char* key) { return d.contains(key) ? L(d[key].asString()) : std::string(); }

std::shared_ptr<View> makeView(const fnd::Value& d, ViewController* owner) {
    const std::string cls = d["class"].asString().empty() ? "View" : d["class"].asString();
    const Rect frame = rectOf(d["frame"]);
    auto bindAction = [&](Control& c) {
        if (!owner || !d.contains("action")) return;
        const std::string name = d["action"].asString();
        if (!owner->actionNamed(name)) fnd::logf("Layout action %@ has no handler", name);
        c.addTarget([owner, name](Control& sender) {
            if (const auto* a = owner->actionNamed(name)) (*a)(sender);
        }, cls == "Switch" || cls == "SegmentedControl" || cls == "Slider" || cls == "DatePicker" ? ControlEvent::ValueChanged
                                                                                                  : ControlEvent::TouchUpInside);
    };
    const bool ownerDelegate = owner && d["delegate"].asString() == "owner";
    if (cls == "Label") {
        auto v = std::make_shared<Label>(frame, text(d, "text"));
        v->setFont(fontOf(d["font"], v->font()));
        if (d.contains("textColor")) v->setTextColor(Layout::parseColor(d["textColor"]));
        v->setTextAlignment(alignmentOf(d["alignment"], v->textAlignment()));
        if (d.contains("lines")) v->setNumberOfLines(static_cast<int>(d["lines"].asInt()));
        return v;
    }
    if (cls == "Button") {
        const std::string type = d["type"].asString();
        auto v = std::make_shared<Button>(type == "custom" ? ButtonType::Custom : type == "info" ? ButtonType::InfoLight
                                          : type == "add" ? ButtonType::ContactAdd : ButtonType::System, frame);
        if (d.contains("title")) v->setTitle(text(d, "title"));
        if (d.contains("image")) v->setImage(Image::named(d["image"].asString()));
        if (d.contains("backgroundImage")) v->setBackgroundImage(Image::named(d["backgroundImage"].asString()));
        if (d.contains("titleColor")) v->setTitleColor(Layout::parseColor(d["titleColor"]));
        v->setFont(fontOf(d["font"], v->font()));
        bindAction(*v);
        return v;
    }
    if (cls == "TextField") {
        auto v = std::make_shared<TextField>(frame);
        v->setText(d["text"].asString());
        v->setPlaceholder(text(d, "placeholder"));
        v->setSecureTextEntry(d["secure"].asBool());
        v->setFont(fontOf(d["font"], v->font()));
        v->setTextAlignment(alignmentOf(d["alignment"], v->textAlignment()));
        if (d.contains("textColor")) v->setTextColor(Layout::parseColor(d["textColor"]));
        const std::string border = d["border"].asString();
        v->setBorderStyle(border == "rounded" ? BorderStyle::RoundedRect : border == "line" ? BorderStyle::Line : BorderStyle::None);
        const std::string kb = d["keyboard"].asString();
        v->setKeyboardType(kb == "number" ? KeyboardType::NumberPad : kb == "decimal" ? KeyboardType::DecimalPad
                           : kb == "email" ? KeyboardType::EmailAddress : kb == "url" ? KeyboardType::URL : KeyboardType::Default);
        v->setClearsOnBeginEditing(d["clearsOnBeginEditing"].asBool());
        if (ownerDelegate) v->setDelegate(dynamic_cast<TextFieldDelegate*>(owner));
        return v;
    }
    if (cls == "TextView") {
        auto v = std::make_shared<TextView>(frame);
        v->setText(text(d, "text"));
        v->setFont(fontOf(d["font"], v->font()));
        if (d.contains("editable")) v->setEditable(d["editable"].asBool());
        if (ownerDelegate) v->setDelegate(dynamic_cast<TextViewDelegate*>(owner));
        return v;
    }
    if (cls == "Switch") {
        auto v = std::make_shared<Switch>(frame);
        v->setOn(d["on"].asBool());
        bindAction(*v);
        return v;
    }
    if (cls == "SegmentedControl") {
        std::vector<std::string> items;
        if (const auto* l = d["items"].list())
            for (auto& i : *l) items.push_back(L(i.asString()));
        auto v = std::make_shared<SegmentedControl>(items, frame);
        if (d.contains("selected")) v->setSelectedSegmentIndex(static_cast<int>(d["selected"].asInt()));
        bindAction(*v);
        return v;
    }
    if (cls == "Slider") {
        auto v = std::make_shared<Slider>(frame);
        if (d.contains("min")) v->setMinimumValue(d["min"].asReal());
        if (d.contains("max")) v->setMaximumValue(d["max"].asReal());
        v->setValue(d["value"].asReal());
        bindAction(*v);
        return v;
    }
    if (cls == "DatePicker") {
        auto v = std::make_shared<DatePicker>(frame);
        const std::string mode = d["mode"].asString();
        v->setMode(mode == "date" ? DatePickerMode::Date : mode == "time" ? DatePickerMode::Time : DatePickerMode::DateAndTime);
        bindAction(*v);
        return v;
    }
    if (cls == "PickerView") {
        auto v = std::make_shared<PickerView>(frame);
        if (ownerDelegate) {
            v->setDataSource(dynamic_cast<PickerViewDataSource*>(owner));
            v->setDelegate(dynamic_cast<PickerViewDelegate*>(owner));
        }
        return v;
    }
    if (cls == "ImageView") {
        auto v = std::make_shared<ImageView>(frame);
        if (d.contains("image")) v->setImage(Image::named(d["image"].asString()));
        return v;
    }
    if (cls == "ActivityIndicatorView") return std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray, frame);
    if (cls == "ProgressView") return std::make_shared<ProgressView>(frame);
    if (cls == "WebView") {
        auto v = std::make_shared<WebView>(frame);
        if (ownerDelegate) v->setDelegate(dynamic_cast<WebViewDelegate*>(owner));
        return v;
    }
    if (cls == "SearchBar") {
        auto v = std::make_shared<SearchBar>(frame);
        if (d.contains("placeholder")) v->setPlaceholder(text(d, "placeholder"));
        if (ownerDelegate) v->setDelegate(dynamic_cast<SearchBarDelegate*>(owner));
        return v;
    }
    if (cls == "Toolbar") return std::make_shared<Toolbar>(frame);
    if (cls == "ScrollView") {
        auto v = std::make_shared<ScrollView>(frame);
        v->setContentSize({rectOf(d["contentSize"]).width, rectOf(d["contentSize"]).height});
        return v;
    }
    if (cls == "TableView") {
        auto v = std::make_shared<TableView>(frame, d["style"].asString() == "grouped" ? TableViewStyle::Grouped : TableViewStyle::Plain);
        if (ownerDelegate) {
            v->setDataSource(dynamic_cast<TableViewDataSource*>(owner));
            v->setDelegate(dynamic_cast<TableViewDelegate*>(owner));
        }
        return v;
    }
    if (cls != "View") fnd::logf("Layout class %@ unknown; drawn as a plain view", cls);
    return std::make_shared<View>(frame);
}

}  // namespace

void Layout::registerBuilder(const std::string& name, Builder builder) { builders()[name] = std::move(builder); }

std::string Layout::forDevice(const std::string& phone, const std::string& largePhone, const std::string& tablet) {
    switch (Device::kind()) {
        case DeviceKind::Phone: return phone;
        case DeviceKind::LargePhone: return largePhone;
        case DeviceKind::Tablet: return tablet;
    }
    return phone;
}

bool Layout::exists(const std::string& name) { return builders().count(name) || fnd::Files::exists(layoutPath(name)); }

Color Layout::parseColor(const fnd::Value& v) {
    if (const auto* l = v.list()) {
        if (l->size() < 3) return {};
        return Color::rgb(static_cast<int>((*l)[0].asInt()), static_cast<int>((*l)[1].asInt()), static_cast<int>((*l)[2].asInt()),
                          l->size() > 3 ? (*l)[3].asReal() : 1.0);
    }
    const std::string s = v.asString();
    if (s.size() != 7 && s.size() != 9) return {};
    if (s[0] != '#') return {};
    auto hex = [&](std::size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16); };
    try {
        return Color::rgb(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) / 255.0 : 1.0);
    } catch (const std::exception&) {
        return {};
    }
}

std::shared_ptr<View> Layout::build(const fnd::Value& d, ViewController* owner) {
    if (!d.isDict()) return nullptr;
    auto v = makeView(d, owner);
    if (d.contains("backgroundColor")) v->setBackgroundColor(parseColor(d["backgroundColor"]));
    if (d.contains("tag")) v->setTag(static_cast<int>(d["tag"].asInt()));
    if (d.contains("hidden")) v->setHidden(d["hidden"].asBool());
    if (d.contains("alpha")) v->setAlpha(d["alpha"].asReal());
    if (d.contains("cornerRadius")) v->setCornerRadius(d["cornerRadius"].asReal());
    if (d.contains("autoresizing")) v->setAutoresizingMask(maskOf(d["autoresizing"]));
    if (d.contains("accessibilityLabel")) v->setAccessibilityLabel(d["accessibilityLabel"].asString());
    if (d.contains("outlet")) {
        const std::string name = d["outlet"].asString();
        v->setOutletName(name);
        if (owner && !owner->bindOutlet(name, v)) fnd::logf("Layout outlet %@ not bound", name);
    }
    if (const auto* subs = d["subviews"].list())
        for (auto& s : *subs)
            if (auto child = build(s, owner)) v->addSubview(child);
    return v;
}

std::shared_ptr<View> Layout::load(const std::string& name, ViewController& owner) {
    if (auto it = builders().find(name); it != builders().end()) return it->second(owner);
    auto text = fnd::Files::read(layoutPath(name));
    if (!text) return nullptr;
    auto parsed = fnd::Value::fromJson(*text);
    if (!parsed) {
        fnd::logf("Layout %@ does not parse", name);
        return nullptr;
    }
    return build(*parsed, &owner);
}

}  // namespace ui
