/*
 * Gathers the choices for a report, builds it on a queue and then mails it or publishes it over
 * Wi-Fi. Transparent tap areas open child screens, whose answers return through
 * childControllerDone and change the fields the cells show. Submitting copies those fields into a
 * Prepared; the queue fills it, and donePreparingReports keeps it in prepared_ for the sending
 * methods. exporting_ blocks a second submission until cleanup, so a path that ends an export has
 * to reach cleanup. servingWifi_ marks that this screen started the HTTP server and has to stop
 * it.
 */
#include "Classes/screens/exchange/ExportViewController2.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/GetName.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/exchange/DataEntryCell1.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/SideMenuControls.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/MailHandler.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/Device.h"

namespace {

constexpr const char* kWifiWarning =
    "Warning: Please make sure that you are on a private network (accessible only to you) before pressing the "
    "submit button!";

// The form's rows below the first, and the divider between the columns across the three of them.
constexpr double kRowHeight = 45;
// The divider starts at y = 50 and so ends at 190. In Wi-Fi mode it is one row shorter and ends at
// 145, just above the Wi-Fi text at 154.
constexpr double kDividerHeight = 140;
// The format and receipt controls sit under their captions, which take the first row's top 20 points.
constexpr double kSelectorTop = 25;

// The outlet names of the tap areas by tag.
const char* tapAreaName(int tag) {
    // The tags are the ones menuButtonTouched branches on: 0 and 1 for the dates, 2 and 3 for the
    // report, 4 for the address.
    switch (tag) {
        case 0:
            return "startDateArea";
        case 1:
            return "endDateArea";
        case 2:
            return "reportTypeArea";
        case 3:
            return "reportFilterArea";
        case 4:
            return "emailArea";
        default:
            return "mailerArea";
    }
}

// The query has to return a single date. The result is the locale's medium form, which the form
// shows and which is turned back with getSQLiteDateFromMediumDate before dates are compared.
std::string mediumDateOfQuery(const char* sql) {
    return Utilities::getLocaleMediumDateFromDate(Utilities::getSingleValueFromSql(sql, ""));
}

// A mail account of the app's own stands for the device's mail composer: the installation's relay.
bool composerAvailable() { return !fnd::Config::get("MAIL_RELAY_HOST", "").empty(); }

// Makes the centred labels for the Wi-Fi text and the status line. The number of lines differs
// because the Wi-Fi text is longer.
std::shared_ptr<ui::Label> formLabel(ui::Rect frame, const char* outlet, int lines) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setOutletName(outlet);
    label->setFont(ui::Font::system(13));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(lines);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(UIColor_myadditions::bwTextColor());
    label->setShadowColor(UIColor_myadditions::shadowColor());
    label->setShadowOffset({0, 1});
    return label;
}

}  // namespace

// What one export built: the report and its receipts, and the renderer's answer for a PDF by mail.
struct ExportViewController2::Prepared {
    // The choices are filled in before the work is queued; the builder and the PDF result are
    // written on the queue and read on the main loop after the post. That order is what lets the
    // two sides share the object without a lock. The PDF result stays at its default unless a PDF
    // is to be mailed.
    ReportChoices choices;
    std::unique_ptr<ReportBuilder> builder;
    svc::PdfResult pdf;
};

ExportViewController2::ExportViewController2() {
    // SQLite's 'now' is UTC, so 'localtime' is needed to get the right month around midnight on
    // its first or last day.
    reportStartDate = mediumDateOfQuery("SELECT date('now', 'localtime', 'start of month')");
    // The modifiers apply from left to right. In mid-February of a common year they give 1
    // February, then 1 March, then 28 February, so the length of the month needs no table.
    reportEndDate = mediumDateOfQuery("SELECT date('now', 'localtime', 'start of month', '+1 month', '-1 day')");
    accountName = "All";
    payeeName = "All";
    emailAddress = BVAppSettings::getEmail();
}

ExportViewController2::~ExportViewController2() {
    // Covers a screen destroyed while still publishing. The server is reached through static
    // functions, so the flag keeps this screen from stopping one it didn't start.
    if (servingWifi_) Utilities::stopHTTPServer();
}

std::string ExportViewController2::pdfPath() { return fnd::Files::join(fnd::Files::tempDir(), "Report.pdf"); }

// Works before and after loading: on a loaded view the menu controls go in at once, otherwise
// viewDidLoad sees the flag and installs them.
void ExportViewController2::setReturnToMenu(bool returnToMenu) {
    returnToMenu_ = returnToMenu;
    if (returnToMenu_ && isViewLoaded()) SideMenuControls::install(*this);
}

// Both helpers read the selectors directly, so they may be called only once viewDidLoad has made
// them. The indexes follow the order of the titles: Email, WiFi and CSV, PDF.
bool ExportViewController2::wifiMode() const { return modeSelector_->selectedSegmentIndex() == 1; }
bool ExportViewController2::pdfFormat() const { return formatSelector_->selectedSegmentIndex() == 1; }

void ExportViewController2::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    const bool tablet = ui::Device::isTablet();
    const double dx = tablet ? 63 : 0;  // the tablet panel is wider; its controls move right by this

    modeSelector_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("Email"), L("WiFi")});
    modeSelector_->setOutletName("modeSelector");
    // Set before the table gets its data source, because the number of rows depends on the
    // selected mode.
    modeSelector_->setSelectedSegmentIndex(0);
    modeSelector_->addTarget([this](ui::Control&) { segmentedContolTapped(); }, ui::ControlEvent::ValueChanged);
    navigationItem().setTitleView(modeSelector_);
    if (returnToMenu_) SideMenuControls::install(*this);

    innerView_ = std::make_shared<ui::View>(ui::Rect{0, 0, tablet ? 447.0 : 320.0, tablet ? 960.0 : 750.0});
    innerView_->setOutletName("innerView");
    innerView_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    view()->addSubview(innerView_);

    myTableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, tablet ? 447.0 : 320.0, 250});
    myTableView_->setOutletName("myTableView");
    myTableView_->setScrollEnabled(false);
    myTableView_->setSectionHeaderHeight(7);
    // This object supplies the cells as well as handling the table's events. The table doesn't
    // scroll, which keeps its rows lined up with the controls and tap areas placed over them at
    // fixed positions.
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    innerView_->addSubview(myTableView_);

    columnDivider_ = std::make_shared<ui::View>(ui::Rect{160 + dx, 50, 1, kDividerHeight});
    columnDivider_->setBackgroundColor(ui::Color::white(0.85));
    innerView_->addSubview(columnDivider_);

    formatSelector_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("CSV"), L("PDF")},
                                                             ui::Rect{20, kSelectorTop, 120, 27});
    formatSelector_->setOutletName("formatSelector");
    formatSelector_->setSelectedSegmentIndex(1);
    innerView_->addSubview(formatSelector_);
    includeReceipts_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("Yes"), L("No")},
                                                              ui::Rect{180 + dx, kSelectorTop, 90, 27});
    includeReceipts_->setOutletName("includeReceipts");
    includeReceipts_->setSelectedSegmentIndex(1);
    innerView_->addSubview(includeReceipts_);

    // Transparent areas over the rows: bands 1 and 2 in halves, bands 3 and 4 across.
    const double halfWidth = tablet ? 218 : 155;
    // Halving the tag gives the band and the remainder the side: tag 3 is band 1, right half, at y
    // = 95, and tag 4 is band 2 at y = 140, full width. Tag 5 is left out because it would be the
    // right half of a band that isn't split.
    for (int tag : {0, 1, 2, 3, 4, 6}) {
        const int band = tag / 2;
        const bool right = tag % 2 == 1;
        const double y = 50 + 45.0 * band;
        const ui::Rect frame = band < 2 ? ui::Rect{right ? (tablet ? 228.0 : 165.0) : 5.0, y, halfWidth, 45}
                                        : ui::Rect{5, y, tablet ? 437.0 : 310.0, 45};
        auto area = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
        area->setOutletName(tapAreaName(tag));
        area->setTag(tag);
        area->setBackgroundColor(ui::Color::clear());
        // The tag is captured by value, since the loop variable is gone by the time the button is
        // touched.
        area->addTarget([this, tag](ui::Control&) { menuButtonTouched(tag); });
        // Added after the table, so the areas lie above the rows and receive the touches meant for
        // them.
        innerView_->addSubview(area);
        tapAreas_.push_back(area);
    }

    wifiMessage_ = formLabel({10 + dx, 154, 300, 80}, "wifiMessage", 3);
    // The text belongs to Wi-Fi mode, and the form opens on Email; segmentedContolTapped shows and
    // hides it.
    wifiMessage_->setHidden(true);
    innerView_->addSubview(wifiMessage_);

    submitButton_ = std::make_shared<ui::Button>(ui::ButtonType::System, ui::Rect{110 + dx, 254, 100, 28});
    submitButton_->setOutletName("submitButton");
    submitButton_->setTitle(L("Submit"));
    submitButton_->setFont(ui::Font::system(14));
    submitButton_->addTarget([this](ui::Control&) { submitButtonTapped(); });
    innerView_->addSubview(submitButton_);

    statusOut_ = formLabel({10 + dx, 295, 300, 40}, "statusOut", 2);
    statusOut_->setHidden(true);
    innerView_->addSubview(statusOut_);

    activityIndicator_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray, ui::Rect{150 + dx, 335, 20, 20});
    activityIndicator_->setOutletName("activityIndicator");
    activityIndicator_->setHidden(true);
    innerView_->addSubview(activityIndicator_);

    Theme::customizeFormView(*this, innerView_.get());
    if (!tablet) {
        view()->setBackgroundColor(ui::Color::white(0.97));
        // On phones the form takes the screen's whole width, its controls widening in proportion.
        for (const auto& v : innerView_->subviews())
            v->setAutoresizingMask(v->autoresizingMask() | ui::FlexibleLeftMargin | ui::FlexibleWidth |
                                   ui::FlexibleRightMargin);
    }
    // Comes after customizeFormView, so the form is white whatever background that call gives it.
    innerView_->setBackgroundColor(ui::Color::whiteColor());
    // Only prepares the server. It is started in exportWifiData, once there is a report to offer.
    Utilities::setUpHTTPServer();
    // Comes last because the width set here differs from the 320 points the controls were placed
    // for. The resizing masks given above react to that change, so they must already be in place.
    layoutForWidth(view()->bounds().width);
}

// On a tablet the panel keeps its width and is centred: with 768 points available, x is 160.5, and
// a space narrower than the panel gives 0. On a phone the form starts at the left edge and takes
// the full width.
void ExportViewController2::layoutForWidth(double width) {
    ui::Rect frame = innerView_->frame();
    if (ui::Device::isTablet()) {
        frame.x = std::max(0.0, (width - frame.width) / 2);
    } else {
        frame.x = 0;
        frame.width = width;
    }
    innerView_->setFrame(frame);
}

// Measures the width again, as it may have changed since loading, for instance by a rotation on
// another screen.
void ExportViewController2::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    layoutForWidth(view()->bounds().width);
    myTableView_->reloadData();
}

void ExportViewController2::viewWillDisappear(bool) {
    // Published reports are offered only while the screen that published them is shown.
    if (!servingWifi_) return;
    // The flag is cleared together with stopping the server, so the destructor doesn't stop it a
    // second time. The address shown gives way to the warning because nothing answers there any
    // more.
    Utilities::stopHTTPServer();
    servingWifi_ = false;
    wifiMessage_->setText(L(kWifiWarning));
    statusOut_->setHidden(true);
}

bool ExportViewController2::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// ---- The form ----

int ExportViewController2::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    // Wi-Fi mode drops the last row, the e-mail address, which publishing doesn't need.
    return modeSelector_ && wifiMode() ? 3 : 4;
}

ui::TableViewCellPtr ExportViewController2::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<DataEntryCell1>(t.dequeueReusableCell("DataEntryCell"));
    if (!cell) cell = std::make_shared<DataEntryCell1>("DataEntryCell");
    // A dequeued cell still has the texts and flags of its former row. Clearing it first means
    // that the cases below set only what their row needs.
    cell->clearCell();
    cell->setSeparatorInset({});
    switch (ip.row) {
        case 0:
            cell->label1->setText(L("Format"));
            cell->label11->setText(L("Include Receipts"));
            // The first row's values are chosen with the segmented controls lying over it, so
            // neither column has an arrow.
            cell->hideLeft();
            cell->hideRight();
            break;
        case 1:
            cell->label1->setText(L("Start Date"));
            cell->label2->setText(reportStartDate);
            cell->label11->setText(L("End Date"));
            cell->label22->setText(reportEndDate);
            break;
        case 2:
            cell->label1->setText(L("Report Type"));
            // reportType indexes the list of names directly, and at() throws if it is out of
            // range. It has to stay an index that getReportTypes covers, which holds as long as it
            // is picked from that same list.
            cell->label2->setText(Utilities::getReportTypes().at(static_cast<std::size_t>(reportType)));
            // The right column follows the type: type 0 shows which transactions, type 1 the
            // account, and the others the payee. menuButtonTouched makes the same split for tag 3,
            // so the two must change together.
            if (reportType == 0) {
                cell->label11->setText(L("Reports"));
                cell->label22->setText(Utilities::getReportTranTypes().at(static_cast<std::size_t>(reportTranType)));
            } else if (reportType == 1) {
                cell->label11->setText(L("Account"));
                cell->label22->setText(accountName);
            } else {
                cell->label11->setText(L("Payee"));
                cell->label22->setText(payeeName);
            }
            break;
        case 3:
            cell->label1->setText(L("Email"));
            cell->label2->setText(emailAddress);
            cell->extendLeft();
            cell->hideRight();
            break;
        default:
            cell->label1->setText(L("Use"));
            cell->label2->setText(Utilities::getMailerTypes().at(static_cast<std::size_t>(mailerType)));
            cell->extendLeft();
            cell->hideRight();
            break;
    }
    return cell;
}

// Finds the view to pass along when a child screen is opened. An unknown tag falls back to the
// root view, so the caller gets a valid reference either way.
ui::View& ExportViewController2::tapArea(int tag) {
    for (const auto& area : tapAreas_)
        if (area->tag() == tag) return *area;
    return *view();
}

// Each branch sets up one kind of child screen, with this object as its delegate and a context
// string. The strings have to match those childControllerDone compares with, or the choice would
// be dropped there. A tag without a branch leaves child empty and changes nothing.
void ExportViewController2::menuButtonTouched(int tag) {
    std::shared_ptr<ui::ViewController> child;
    if (tag == 0 || tag == 1) {
        auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
        picker->delegate = this;
        picker->delegateContext = tag == 0 ? "StartDate" : "EndDate";
        // The picker needs a date value, so the shown text is converted back; childControllerDone
        // does the reverse.
        picker->date = Utilities::getNSDateFromMediumStringDate(tag == 0 ? reportStartDate : reportEndDate);
        picker->labelString = L(tag == 0 ? "Report Start Date" : "Report End Date");
        child = picker;
    } else if (tag == 2 || (tag == 3 && reportType == 0) || tag == 6) {
        auto select = ScreenCatalogue::open<SelectViewController>("SelectViewController");
        select->delegate = this;
        if (tag == 2) {
            select->delegateContext = "ReportType";
            select->titleString = L("Report Type");
            select->items = Utilities::getReportTypes();
        } else if (tag == 3) {
            select->delegateContext = "ReportTranType";
            select->titleString = L("Reports");
            select->items = Utilities::getReportTranTypes();
        } else {
            select->delegateContext = "MailerType";
            select->titleString = L("Use");
            select->items = Utilities::getMailerTypes();
        }
        child = select;
    } else if (tag == 3 && reportType == 1) {
        auto accounts = ScreenCatalogue::open<AccountViewController>("AccountViewController");
        // Opens the accounts for choosing one; the payees below are opened the same way.
        accounts->selectOnly = true;
        accounts->delegate = this;
        accounts->delegateContext = "PayFrom";
        child = accounts;
    } else if (tag == 3) {
        auto payees = ScreenCatalogue::open<PayeeViewController2>("PayeeViewController2");
        payees->selectOnly = true;
        payees->delegate = this;
        payees->delegateContext = "Payee";
        child = payees;
    } else if (tag == 4) {
        auto name = ScreenCatalogue::open<GetName>("GetName");
        name->delegate = this;
        name->delegateContext = "Email";
        name->isEmail = true;
        name->titleString = L("Email");
        name->captionString = L("Email Address");
        child = name;
    }
    if (!child) return;
    setTitle("");
    children_.open(child, tapArea(tag));
}

// One method receives the answers of the different child screens and tells them apart by the
// context in extraParam. For the dates and most other choices, a missing value in extraParam2
// leaves the field as it is. In each case the table is redrawn and the child closed.
void ExportViewController2::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string context = extraParam.asString();
    if ((context == "StartDate" || context == "EndDate") && extraParam2.isDate()) {
        const std::string chosen = Utilities::getLocaleMediumDateFromNSDate(*extraParam2.date());
        // Medium dates are text in the locale's form, and their alphabetical order doesn't follow
        // the calendar. Both sides are therefore converted before they are compared.
        const std::string day = Utilities::getSQLiteDateFromMediumDate(chosen);
        if (context == "StartDate") {
            reportStartDate = chosen;
            // Keeps the start from lying after the end by moving the other date along. With 1 to
            // 31 March set, choosing 10 April as the start makes both dates 10 April; choosing 20
            // March leaves the end alone.
            if (day > Utilities::getSQLiteDateFromMediumDate(reportEndDate)) reportEndDate = chosen;
        } else {
            reportEndDate = chosen;
            if (Utilities::getSQLiteDateFromMediumDate(reportStartDate) > day) reportStartDate = chosen;
        }
    } else if (context == "ReportType" && !extraParam2.isNull()) {
        reportType = static_cast<int>(extraParam2.asInt());
        // The filters belong to a type, so a new type resets those it doesn't use. Changing
        // between types 2 and 3 keeps the payee, while going from 1 to 2 sets the account back to
        // "All".
        reportTranType = 0;
        if (reportType != 2 && reportType != 3) payeeKey = 0, payeeName = "All";
        if (reportType != 1) accountKey = 0, accountName = "All";
    } else if (context == "ReportTranType" && !extraParam2.isNull()) {
        reportTranType = static_cast<int>(extraParam2.asInt());
    } else if (context == "MailerType" && !extraParam2.isNull()) {
        mailerType = static_cast<int>(extraParam2.asInt());
    } else if (context == "Email" && !extraParam2.isNull()) {
        emailAddress = extraParam2.asString();
    } else if (context == "PayFrom" || context == "Payee") {
        const int key = static_cast<int>(extraParam2.asInt());
        // Key 0 stands for no restriction, so the name shown is "All" whatever text came along
        // with it.
        const std::string name = key == 0 ? std::string("All") : extraParam3.asString();
        if (context == "PayFrom")
            accountKey = key, accountName = name;
        else
            payeeKey = key, payeeName = name;
    }
    myTableView_->reloadData();
    children_.close();
}

// Runs when the mode changes. Going back to Email ends the publishing at once and hides the
// address; going to Wi-Fi shows the warning, and the server starts only after Submit.
void ExportViewController2::segmentedContolTapped() {
    // Without the e-mail row the divider stops above the Wi-Fi text.
    auto frame = columnDivider_->frame();
    frame.height = wifiMode() ? kDividerHeight - kRowHeight : kDividerHeight;
    columnDivider_->setFrame(frame);
    if (wifiMode()) {
        wifiMessage_->setText(L(kWifiWarning));
        wifiMessage_->setHidden(false);
    } else {
        Utilities::stopHTTPServer();
        servingWifi_ = false;
        wifiMessage_->setHidden(true);
    }
    // The status line speaks about an export made in the other mode, so it is taken away.
    statusOut_->setHidden(true);
    myTableView_->reloadData();
}

// ---- One export ----

void ExportViewController2::showOutcome(const std::string& text) {
    statusOut_->setText(text);
    statusOut_->setHidden(false);
}

// The checks that can refuse come before exporting_ is set and the button disabled. Returning
// after that point without cleanup would leave the form locked.
void ExportViewController2::submitButtonTapped() {
    if (exporting_) return;
    if (wifiMode()) {
        Utilities::stopHTTPServer();  // also empties the web root: nothing of an earlier export stays
        servingWifi_ = false;
    } else if (emailAddress.empty()) {
        showOutcome(L("Email address required"));
        return;
    }
    exporting_ = true;
    submitButton_->setEnabled(false);
    activityIndicator_->setHidden(false);
    activityIndicator_->startAnimating();
    showOutcome(L("Preparing data for export.."));

    auto prepared = std::make_shared<Prepared>();
    // A copy of the form as it is now. The report is built from this, so changing a date or the
    // mode while the work runs doesn't affect it.
    prepared->choices = {reportStartDate, reportEndDate, reportType,
                         reportTranType,  accountKey,    payeeKey,
                         pdfFormat(),     wifiMode(),    includeReceipts_->selectedSegmentIndex() == 0};
    // The task holds its own share of prepared, so the data outlives the screen if need be. It
    // touches no member of the screen; this is used only in the posted step, after the check of
    // alive.
    operationQueue_.add([prepared, alive = std::weak_ptr<bool>(alive_), this] {
        prepared->builder = std::make_unique<ReportBuilder>(prepared->choices);
        prepared->builder->prepareReports();
        // A PDF goes by mail only; over Wi-Fi the HTML itself is published.
        if (prepared->choices.pdf && !prepared->choices.wifi) {
            fnd::logf("pdf: %@", pdfPath());
            // The file has a fixed name in the temporary folder, so a new PDF takes the place of
            // the last one. reportPart reads it back from the same path when the mail is put
            // together.
            prepared->pdf = svc::PdfRenderer::render(prepared->builder->htmlReport(), pdfPath());
        }
        fnd::RunLoop::main().post([prepared, alive, this] {
            if (!alive.expired()) donePreparingReports(prepared);
        });
    });
}

// Runs on the main loop once the report is built. The result goes into prepared_ before the
// branches, because the publishing and mailing methods take their data from there.
void ExportViewController2::donePreparingReports(const std::shared_ptr<Prepared>& prepared) {
    activityIndicator_->stopAnimating();
    activityIndicator_->setHidden(true);
    prepared_ = prepared;
    if (prepared->choices.pdf && !prepared->choices.wifi) {
        PDFCreator = prepared->pdf;
        if (!PDFCreator.ok) {
            fnd::logf("PDF generation failed: %@", PDFCreator.error);
            showOutcome(L("PDF generation failed"));
            return cleanup();
        }
    }
    if (prepared->choices.wifi) {
        exportWifiData();
        // Publishing is finished as soon as the server runs, so the form is released here. Mailing
        // is different: sendEmailReport and the methods it calls do their own cleanup, partly
        // after the mail has gone out.
        return cleanup();
    }
    sendEmailReport();
}

void ExportViewController2::exportWifiData() {
    // With PDF chosen, the browser gets the HTML report, as no PDF is rendered for Wi-Fi.
    const bool html = prepared_->choices.pdf;
    const std::string path = fnd::Files::join(Utilities::getWWWRoot(), html ? "Report.html" : "Report.csv");
    if (!fnd::Files::writeAtomically(path, html ? prepared_->builder->htmlReport() : prepared_->builder->csvReport()))
        fnd::logf("Couldn't write %@", path);
    Utilities::startHTTPServer();
    // Set before the address is looked up, so leaving the screen stops the server even when no
    // address was found.
    servingWifi_ = true;
    const auto line = Utilities::getWWWAddressLine(
        L("From your computer, point your web browser at: http://%@:%d/ and download the reports."));
    wifiMessage_->setHidden(false);
    // No line means there is no Wi-Fi address to show. The error then takes the place of the
    // address, and the progress text left by submitButtonTapped is hidden.
    if (!line) {
        wifiMessage_->setText(
            L("Error: This operation requires access to a WiFi network. Please try again once you have WiFi "
              "connectivity."));
        statusOut_->setHidden(true);
        return;
    }
    wifiMessage_->setText(*line);
    showOutcome(L("Do not navigate away till you are done downloading"));
}

// The network is checked here, after the report is built, and not on Submit. Without one the
// report is dropped, and the next Submit builds it again.
void ExportViewController2::sendEmailReport() {
    if (!svc::Reachability::isReachable()) {
        showOutcome(L("No network access at the moment. Please try later."));
        return cleanup();
    }
    // Mailer type 1 sends through the relay; other values go to sendThroughMailProgram.
    if (mailerType == 1) return sendThroughRelay();
    sendThroughMailProgram();
}

namespace {

std::string subjectFor(const ReportChoices& choices) {
    return fnd::format("Brivane Report, %@",
                       Utilities::getStartEndStringForStart(choices.reportStartDate, choices.reportEndDate));
}

// The report as a mail attachment: the rendered PDF, or the CSV text.
svc::MailAttachment reportPart(const ReportChoices& choices, const ReportBuilder& builder, const char* pdfName,
                               const char* csvType) {
    // The type of the CSV part is left to the caller: the relay route sends it as text/plain and
    // the other as text/csv. A PDF has the same type on both and is read from the file the
    // renderer wrote.
    if (choices.pdf)
        return {pdfName, "application/pdf", {}, fnd::Files::read(ExportViewController2::pdfPath()).value_or("")};
    return {"Report.csv", csvType, {}, builder.csvReport()};
}

}  // namespace

void ExportViewController2::sendThroughRelay() {
    svc::MailMessage mail;
    mail.to.push_back({emailAddress, {}});
    mail.subject = subjectFor(prepared_->choices);
    // Assigning replaces the list, so the receipts have to be set before the report is appended.
    // The report comes last in this mail.
    mail.attachments = prepared_->builder->attachments();
    mail.attachments.push_back(reportPart(prepared_->choices, *prepared_->builder, "Brivane-Report.pdf", "text/plain"));
    // The indicator was stopped when the report was ready and now runs again for the sending. The
    // form stays locked meanwhile, since cleanup waits for the answer.
    activityIndicator_->setHidden(false);
    activityIndicator_->startAnimating();
    showOutcome(L("Sending .."));
    svc::SmtpClient::sendAsync(std::move(mail), [this, alive = std::weak_ptr<bool>(alive_)](const svc::SmtpResult& r) {
        // When the screen is gone there is nothing left to unlock, so cleanup is skipped along
        // with the labels.
        if (alive.expired()) return;
        activityIndicator_->stopAnimating();
        activityIndicator_->setHidden(true);
        if (r.sent) {
            showOutcome(L("Email report sent."));
        } else {
            // The mail server's reply code is shown if there is one. A code of 0 means that no
            // reply came, and the transport error is shown in its place.
            const long code = r.replyCode ? r.replyCode : r.transportError;
            showOutcome(fnd::format("Email failure (%d): %@", code, r.error));
        }
        cleanup();
    });
}

void ExportViewController2::sendThroughMailProgram() {
    // Refers into prepared_, which cleanup releases, so choices must not be used after that call.
    // The callback below doesn't capture it.
    const ReportChoices& choices = prepared_->choices;
    const std::string subject = subjectFor(choices);
    // Without a relay the report itself becomes the body of a mailto: link, as HTML or CSV text.
    // No receipts are attached on this path, and cleanup follows at once because there is no
    // answer to wait for.
    if (!composerAvailable()) {
        const std::string body = choices.pdf ? prepared_->builder->htmlReport() : prepared_->builder->csvReport();
        showOutcome("Sending ..");
        const bool opened = svc::MailHandler::open(svc::MailHandler::mailtoUrl(emailAddress, subject, body));
        showOutcome(opened ? L("Email report sent.") : L("Email report couldn't be sent."));
        return cleanup();
    }
    svc::MailMessage mail;
    mail.to.push_back({emailAddress, {}});
    mail.subject = subject;
    (choices.pdf ? mail.htmlBody : mail.plainBody) = "Report enclosed.";
    mail.attachments.push_back(reportPart(choices, *prepared_->builder, "Brivane-Report.pdf", "text/csv"));
    // The receipts come as bare bytes without names, so they are numbered here: image_1.png,
    // image_2.png and so on, after the report.
    int n = 1;
    for (const auto& bytes : prepared_->builder->attachments2())
        mail.attachments.push_back({fnd::format("image_%d.png", n++), "image/png", {}, bytes});
    svc::SmtpClient::sendAsync(std::move(mail), [this, alive = std::weak_ptr<bool>(alive_)](const svc::SmtpResult& r) {
        if (alive.expired()) return;
        if (!r.sent) fnd::logf("Email report failed: %@", r.error);
        showOutcome(r.sent ? "Email report: sent" : "Email report: failed");
        cleanup();
    });
}

// Ends an export, whether it worked or not: lets go of the report, allows the next submission and
// enables the button. The status text stays so that the outcome can still be read.
void ExportViewController2::cleanup() {
    prepared_.reset();
    exporting_ = false;
    submitButton_->setEnabled(true);
}
