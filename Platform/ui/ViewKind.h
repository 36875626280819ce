#pragma once
// The kinds of view the renderer draws. Every view reports one (View::kind); the page has a
// renderer for each, and a test holds the two lists together. A new kind of view is added here,
// named in ViewKind.cpp and drawn by a renderer in Resources/web/screen.js.
#include <string>
#include <vector>

namespace ui {

enum class ViewKind {
    View,
    Window,
    Label,
    Button,
    BarItem,
    PanelButton,
    TextField,
    TextView,
    Switch,
    Segmented,
    Slider,
    DatePicker,
    Picker,
    Image,
    Spinner,
    Progress,
    Web,
    SearchBar,
    Toolbar,
    Scroll,
    Table,
    Cell,
    SectionHeader,
    NavBar,
    Navigation,
    Reveal,
    Split,
    Modal,
    Popover,
    Alert,
    AlertPanel,
    Sheet,
    SheetPanel,
    Banner,
    FilePicker,
};

// The renderer's name of the kind ("view", "label", "panelbutton", ...).
const std::string& viewKindName(ViewKind kind);
// Every kind, in the order above.
const std::vector<ViewKind>& allViewKinds();

}  // namespace ui
