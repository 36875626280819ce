// A sample screen served to the browser for the browser tests: a navigation bar, a grouped table,
// an alert with text input, a detail screen with a text field and controls, an action sheet and
// a popover, inside the side-menu frame on phones and the split frame on tablets.
#include <algorithm>
#include <iostream>
#include <string>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/StopSignals.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/DrawingContext.h"
#include "Platform/ui/ImagePickerController.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/RevealViewController.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/SplitViewController.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/WebView.h"
#include "Platform/ui/Window.h"
#include "e2e/demo/DemoServer.h"

using namespace ui;

namespace {

// A view that draws itself: a budget ring over a soft gradient.
class Ring : public View {
public:
    using View::View;
    // Everything is placed from bounds(), so the ring stays centred at other sizes. The radius is
    // half the shorter side less 12: the 140 by 140 view that Detail makes gives 58. A side of 24
    // or less would leave no positive radius.
    void draw(DrawingContext& g) const override {
        const Rect b = bounds();
        g.linearGradient(b, {0, 0}, {0, b.height}, {Color::rgb(252, 252, 252), Color::rgb(226, 226, 232)});
        const Point c{b.width / 2, b.height / 2};
        const double r = std::min(b.width, b.height) / 2 - 12;
        g.strokeEllipse({c.x - r, c.y - r, 2 * r, 2 * r}, Color::rgb(220, 220, 225), 10);
        // The angles are radians. The arc begins a quarter turn before angle 0 and runs 0.75 of a
        // full turn, from -1.5708 to 3.1416. The "75%" drawn below is a fixed text, so a change of
        // the share has to be made in both places.
        g.strokeArc(c, r, -1.5708, -1.5708 + 0.75 * 6.2832, Color::rgb(52, 170, 220), 10);
        g.text("75%", {c.x, c.y - 11}, Font::boldSystem(20), Color::black(), TextAlignment::Center);
    }
};

// The screen behind an account's row. It is the delegate of its own name field, and the field's
// edit handler writes into greeting_, which exists only once viewDidLoad has run.
class Detail : public ViewController, public TextFieldDelegate {
public:
    // The title is taken from name_, not from the parameter, which has been moved from by then.
    explicit Detail(std::string name) : name_(std::move(name)) { setTitle(name_); }
    void viewDidLoad() override {
        auto v = view();
        v->setBackgroundColor(Color::rgb(239, 239, 244));
        auto field = std::make_shared<TextField>(Rect{20, 30, 280, 36});
        field->setOutletName("nameField");
        field->setAccessibilityLabel("Name");
        field->setPlaceholder("Your name");
        field->setBorderStyle(BorderStyle::RoundedRect);
        field->setDelegate(this);
        // Kept in a member, unlike the other views here, and created before the edit handler that
        // writes to it is attached.
        greeting_ = std::make_shared<Label>(Rect{20, 80, 280, 30}, "Hello");
        greeting_->setOutletName("greeting");
        greeting_->setFont(Font::boldSystem(20));
        auto sw = std::make_shared<Switch>(Rect{20, 130, 51, 31});
        sw->setOutletName("reminders");
        sw->setOn(true);
        auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"Day", "Week", "Month"},
                                                      Rect{20, 180, 280, 29});
        seg->setSelectedSegmentIndex(1);
        // Each edit builds the greeting anew from the field's whole text: typing "Ann" gives
        // "Hello, Ann", and clearing the field leaves "Hello, " and not the first "Hello".
        field->addTarget([this, field](Control&) { greeting_->setText("Hello, " + field->text()); },
                         ControlEvent::EditingChanged);
        auto ring = std::make_shared<Ring>(Rect{20, 230, 140, 140});
        ring->setCornerRadius(12);
        ring->setClipsToBounds(true);
        // A chart page: its own script and a script the screen runs after the load.
        auto web = std::make_shared<WebView>(Rect{180, 230, 200, 140});
        web->setOutletName("chart");
        web->loadHTMLString(
            "<!doctype html><html><head><style>body{font:14px sans-serif;margin:8px}</style></head>"
            "<body><p id='own'>…</p><p id='needle'>…</p>"
            "<script>document.getElementById('own').textContent='page script ran';"
            "function changeNeedlePosition(p){document.getElementById('needle').textContent='needle at '+p;}</script>"
            "</body></html>",
            "file://" + fnd::Files::resourcesDir() + "/web/");
        // This calls a function that the page itself defines, so it has to follow the load.
        // Afterwards the page reads "page script ran" and "needle at 40".
        web->evaluateJavaScript("changeNeedlePosition(40);");
        // A field at the screen's bottom edge that takes four characters: what it says of a longer
        // paste has no room below it.
        auto code = std::make_shared<TextField>(Rect{20, v->bounds().height - 46, 120, 36});
        code->setOutletName("codeField");
        code->setBorderStyle(BorderStyle::RoundedRect);
        code->setMaxLength(4);
        // The field's top was worked out from the height at load: 36 for the field and 10 for the
        // gap below it, so a height of 600 puts it at 554. The flexible top margin keeps that gap
        // when the view's height changes later.
        code->setAutoresizingMask(FlexibleTopMargin);
        for (auto& sub : std::vector<std::shared_ptr<View>>{field, greeting_, sw, seg, ring, web, code})
            v->addSubview(sub);
    }
    bool textFieldShouldReturn(TextField& f) override {
        f.resignFirstResponder();
        return true;
    }

private:
    std::string name_;
    std::shared_ptr<Label> greeting_;
};

// A list of a hundred thousand entries: only the rows in view are drawn.
class LongList : public TableViewController {
public:
    LongList() : TableViewController(TableViewStyle::Plain) { setTitle("Entries"); }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 100000; }
    TableViewCellPtr tableViewCellForRow(TableView& t, IndexPath ip) override {
        // A reused cell still carries the texts of the row it showed before, so both labels are
        // set on every call, whether the cell is new or not.
        auto cell = t.dequeueReusableCell("Entry");
        if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Value1, "Entry");
        cell->textLabel()->setText("Entry " + std::to_string(ip.row));
        // The amounts repeat every 997 rows: row 3 and row 1000 both show $3.00. Only the entry's
        // number tells rows apart.
        cell->detailTextLabel()->setText("$" + std::to_string(ip.row % 997) + ".00");
        return cell;
    }
    void tableViewDidSelectRow(TableView& t, IndexPath ip) override {
        t.deselectRow(ip, false);
        setTitle("Picked " + std::to_string(ip.row));
    }
};

// The main list. Section 0 shows rows_, which the name alert adds to and the delete edit takes
// from; section 1 is a fixed set of actions. The table keeps no data of its own, so whatever
// changes rows_ or photo_ must also tell the table.
class Accounts : public TableViewController, public AlertViewDelegate, public ImagePickerControllerDelegate {
public:
    Accounts() : TableViewController(TableViewStyle::Grouped) { setTitle("Accounts"); }
    void viewDidLoad() override {
        navigationItem().setRightBarButtonItem(
            BarButtonItem::withSystemItem(SystemItem::Add, [this](BarButtonItem&) { askName(); }));
        // A left button that is already there stays: on phones main puts the Menu button in this
        // place, and Edit would otherwise replace it.
        if (!navigationItem().leftBarButtonItem()) navigationItem().setLeftBarButtonItem(editButtonItem());
    }
    int numberOfSectionsInTableView(TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView&, int s) override {
        // The 5 has to match the actions array in tableViewCellForRow, which is indexed by row
        // without a check, and the branches in tableViewDidSelectRow.
        return s == 0 ? static_cast<int>(rows_.size()) : 5;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
        return s == 0 ? "Accounts" : "Actions";
    }
    TableViewCellPtr tableViewCellForRow(TableView& t, IndexPath ip) override {
        // The two sections use separate reuse identifiers because their cells differ in style: an
        // account row needs the Value1 cell with its detail label, and must not be given a cell
        // made for an action.
        auto cell = t.dequeueReusableCell(ip.section == 0 ? "Account" : "Action");
        if (!cell)
            cell = std::make_shared<TableViewCell>(ip.section == 0 ? CellStyle::Value1 : CellStyle::Default,
                                                   ip.section == 0 ? "Account" : "Action");
        if (ip.section == 0) {
            cell->textLabel()->setText(rows_[ip.row].first);
            cell->detailTextLabel()->setText(rows_[ip.row].second);
            cell->setAccessoryType(AccessoryType::DisclosureIndicator);
        } else {
            static const char* actions[] = {"Show Alert", "Show Sheet", "Show Popover", "Add Photo", "Long List"};
            cell->textLabel()->setText(actions[ip.row]);
            cell->textLabel()->setTextColor(Color::rgb(0, 122, 255));
            cell->setAccessoryType(AccessoryType::None);
            // Set on every action row, with an empty image where none belongs. Otherwise a reused
            // cell could show the picked photo beside another action.
            cell->imageView()->setImage(ip.row == 3 && photo_ ? *photo_ : Image());
        }
        return cell;
    }
    // The rows of section 1 are told apart by number, and the last branch takes what is left,
    // which is row 2, "Show Popover". A sixth action without a branch of its own would open the
    // popover too.
    void tableViewDidSelectRow(TableView& t, IndexPath ip) override {
        t.deselectRow(ip, true);
        if (ip.section == 0) {
            auto detail = std::make_shared<Detail>(rows_[ip.row].first);
            // In a split frame the detail side is replaced and the master is passed back
            // unchanged. The new screen gets its own navigation controller, as the one it replaces
            // had. Without a split frame it is pushed onto this list's stack.
            if (auto* split = splitViewController()) {
                split->setViewControllers({split->masterViewController(), NavigationController::withRoot(detail)});
            } else {
                navigationController()->pushViewController(detail, true);
            }
        } else if (ip.row == 0) {
            // No tag is set here, while the click handler acts on tag 1 only, so neither button of
            // this alert changes the list.
            auto alert =
                AlertView::make("Budget", "You have spent 80% of this month's budget.", this, "OK", {"Details"});
            alert->show();
        } else if (ip.row == 1) {
            auto sheet = std::make_shared<ActionSheet>("Backup", nullptr, "Cancel", "Delete Backup",
                                                       std::vector<std::string>{"E-mail", "Wi-Fi"});
            sheet->showFromRect(t.rectForRow(ip), t);
        } else if (ip.row == 4) {
            auto list = std::make_shared<LongList>();
            if (auto* split = splitViewController()) {
                split->setViewControllers({split->masterViewController(), NavigationController::withRoot(list)});
            } else {
                navigationController()->pushViewController(list, true);
            }
        } else if (ip.row == 3) {
            auto picker = std::make_shared<ImagePickerController>();
            picker->setDelegate(this);
            presentViewController(picker, true);
        } else {
            // The popover holds a second Accounts with its own rows_, so what is added or deleted
            // there does not show in this list. The member popover_ keeps the popover owned after
            // this method returns.
            auto content = std::make_shared<Accounts>();
            popover_ = PopoverController::make(NavigationController::withRoot(content));
            popover_->presentFromRect(t.rectForRow(ip), t);
        }
    }
    bool tableViewSupportsEditing(TableView&) override { return true; }
    bool tableViewCanEditRow(TableView&, IndexPath ip) override { return ip.section == 0; }
    // The entry leaves rows_ before the table removes its row, so that the row count the table
    // asks for already fits. Only section 0 can be edited, which makes ip.row a valid index into
    // rows_. The style is not looked at: each commit deletes.
    void tableViewCommitEditingStyle(TableView& t, EditingStyle, IndexPath ip) override {
        rows_.erase(rows_.begin() + ip.row);
        t.deleteRows({ip});
    }
    void alertViewClickedButtonAtIndex(AlertView& a, int index) override {
        // Tag 1 marks the alert from askName and index 1 is its "Add" button. The index alone
        // would not do: "Details" in the budget alert is also 1, and that alert was not given a
        // text input. An empty name adds nothing.
        if (a.tag() == 1 && index == 1) {
            const std::string name = a.textFieldAtIndex(0)->text();
            if (!name.empty()) rows_.emplace_back(name, "$0.00");
            tableView()->reloadData();
        }
    }

    void imagePickerDidFinishPicking(ImagePickerController& picker, const Image& image) override {
        photo_ = image;
        // Only the copy in photo_ is resized to fit a row; the picker's image stays as it was. The
        // reload then makes tableViewCellForRow put it on the "Add Photo" row.
        photo_->size = {29, 29};
        tableView()->reloadData();
        picker.dismissViewController(true);
    }

private:
    std::optional<Image> photo_;
    void askName() {
        auto alert = AlertView::make("New Account", "Name of the account", this, "Cancel", {"Add"});
        // The tag is how alertViewClickedButtonAtIndex knows this alert, so it is set before the
        // alert is shown.
        alert->setTag(1);
        alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
        alert->show();
    }
    // Name and amount of each account. The amounts are finished texts that are never calculated
    // with.
    std::vector<std::pair<std::string, std::string>> rows_{
        {"Checking", "$1,250.00"}, {"Savings", "$8,400.00"}, {"Credit Card", "-$312.45"}};
    PopoverControllerPtr popover_;
};

class Menu : public TableViewController {
public:
    Menu() : TableViewController(TableViewStyle::Plain) {}
    // Must match the number of titles below, which are indexed by row without a check.
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 3; }
    TableViewCellPtr tableViewCellForRow(TableView&, IndexPath ip) override {
        static const char* titles[] = {"Dashboard", "Reports", "Settings"};
        auto cell = std::make_shared<TableViewCell>(CellStyle::Default, "Cell");
        cell->textLabel()->setText(titles[ip.row]);
        return cell;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Threads inherit the signal mask of the thread that starts them, so this comes before any
    // call that may start one.
    fnd::StopSignals::block();
    unsigned short port = 0;
    std::string device = "phone";
    // An option takes the next argument as its value, and the extra step of i keeps that value
    // from being read as an option. An option without a value at the end, or an unknown one, is
    // passed over.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
            port = static_cast<unsigned short>(std::stoi(argv[++i]));
        else if (arg == "--device" && i + 1 < argc)
            device = argv[++i];
    }
    fnd::RunLoop::main().adoptCurrentThread();
    auto kind = Device::kindFromName(device);
    if (!kind) {
        std::cerr << "unknown device " << device << "\n";
        return 2;
    }
    // The kind is set before the launch and before Device::isTablet() below picks the frame from
    // it.
    Device::setKind(*kind);
    auto& app = Application::shared();
    app.setDisplayName("Screen Demo");
    app.launch();
    auto accounts = std::make_shared<Accounts>();
    std::shared_ptr<ViewController> root;
    if (Device::isTablet()) {
        auto split = std::make_shared<SplitViewController>();
        split->setShowsMasterInPortrait(true);
        // Master first, detail second: the order Accounts keeps when it replaces the detail side.
        split->setViewControllers({NavigationController::withRoot(accounts),
                                   NavigationController::withRoot(std::make_shared<Detail>("Checking"))});
        root = split;
    } else {
        auto nav = NavigationController::withRoot(accounts);
        auto reveal = std::make_shared<RevealViewController>(std::make_shared<Menu>(), nav);
        reveal->setRearViewRevealWidth(275);
        // The handler holds a plain pointer because reveal owns the navigation controller and,
        // through it, this button; a shared pointer would close a cycle. root keeps reveal alive
        // while the program serves.
        accounts->navigationItem().setLeftBarButtonItem(BarButtonItem::withTitle(
            "Menu", BarButtonItemStyle::Plain, [r = reveal.get()](BarButtonItem&) { r->revealToggle(true); }));
        nav->view()->addGestureRecognizer(reveal->panGestureRecognizer());
        nav->view()->addGestureRecognizer(reveal->tapGestureRecognizer());
        root = reveal;
    }
    app.window().setRootViewController(root);
    app.window().makeKeyAndVisible();
    app.setApplicationIconBadgeNumber(2);

    return demo::serveUntilStopped(port);
}
