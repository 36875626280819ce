/*
 * Collects the lines of a split in items while one unfinished line, newSplit_, is filled in by two
 * pickers in either order. Each picker's answer is written to newSplit_ and to the controls of the
 * last row, the picker is popped, and addEntry moves the line into items once it is complete. The
 * table shows items followed by that entry row, so row numbers below items.size() are entries and
 * the next one is the entry row. Whatever changes items must also refresh the table and the total.
 */
#include "Classes/screens/entry/MultiCategoriesVC.h"

#include <cstdlib>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/MCCell.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableView.h"

namespace {

constexpr ui::Size kCategoriesPopoverSize{320, 416};

std::shared_ptr<ui::TextField> entryField(ui::Rect frame, const std::string& placeholder) {
    auto f = std::make_shared<ui::TextField>(frame);
    f->setBorderStyle(ui::BorderStyle::RoundedRect);
    f->setFont(ui::Font::system(14));
    f->setTextAlignment(ui::TextAlignment::Center);
    f->setPlaceholder(placeholder);
    // The fields only display what the pickers returned; being disabled, they take no typing, and
    // the buttons laid over them open the pickers.
    f->setEnabled(false);
    return f;
}

std::shared_ptr<ui::Label> smallLabel(ui::Rect frame, ui::TextAlignment alignment) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setTextAlignment(alignment);
    l->setFont(ui::Font::system(9));
    l->setTextColor(ui::Color::lightGray());
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

}  // namespace

MultiCategoriesVC::MultiCategoriesVC() : TableViewController(ui::TableViewStyle::Plain) {}

// The keys written here are the ones itemsFromValue reads, so a field added or renamed has to
// change in both.
fnd::Value MultiCategoriesVC::valueFromItems(const std::vector<CategorySplit>& list) {
    fnd::ValueList out;
    for (const CategorySplit& item : list) {
        fnd::ValueDict d;
        d["category"] = item.category;
        d["subCategory"] = item.subCategory;
        d["catKey"] = item.catKey;
        d["subCatKey"] = item.subCatKey;
        d["icon"] = item.icon;
        d["currency"] = item.currency;
        d["currencyAmount"] = item.currencyAmount;
        d["nativeAmount"] = item.nativeAmount;
        out.emplace_back(std::move(d));
    }
    return fnd::Value(std::move(out));
}

std::vector<CategorySplit> MultiCategoriesVC::itemsFromValue(const fnd::Value& value) {
    std::vector<CategorySplit> out;
    // A value that is not a list gives no entries, so the opener's split reads as empty.
    if (const auto* list = value.list())
        for (const fnd::Value& d : *list) {
            CategorySplit item;
            item.category = d["category"].asString();
            item.subCategory = d["subCategory"].asString();
            item.catKey = static_cast<int>(d["catKey"].asInt());
            item.subCatKey = static_cast<int>(d["subCatKey"].asInt());
            item.icon = d["icon"].asString();
            item.currency = d["currency"].asString();
            item.currencyAmount = d["currencyAmount"].asString();
            item.nativeAmount = d["nativeAmount"].asString();
            out.push_back(std::move(item));
        }
    return out;
}

bool MultiCategoriesVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void MultiCategoriesVC::viewDidLoad() {
    // The home currency comes first: resetNewSplit below uses it for the zero native amount.
    homeCurrency_ = BVAppSettings::getNativeCurrency();
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(L("Expense Total"));
    navigationItem().setTitleView(titleView_);
    showTotal();
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                                                        [this](ui::BarButtonItem&) { saveItems(); }));
    // The new line starts in the currency of the first entry, or in the home currency when there
    // is none, so the opener has to fill items before the view loads. It also has to precede
    // makeEntryControls, which copies the line's amount and currency into the controls.
    resetNewSplit(items.empty() ? homeCurrency_ : items.front().currency);
    makeEntryControls();
    // The table stays in editing mode, which is what shows the delete and insert controls beside
    // the rows.
    tableView()->setEditing(true);
    ScreenLook::tintNavigationBar(*this);
}

void MultiCategoriesVC::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // enterAmount takes the title view away before it pushes the amount pad; this puts it back on
    // return.
    navigationItem().setTitleView(titleView_);
}

// The controls are made once and held by the screen, not by a cell, so their texts outlive a table
// reload. tableViewCellForRow puts them into whichever cell shows the entry row.
void MultiCategoriesVC::makeEntryControls() {
    catTextField_ = entryField({10, 5, 115, 28}, L("Category"));
    catTextField_->setOutletName("catTextField");
    subCatTextField_ = entryField({10, 35, 115, 28}, L("SubCategory"));
    subCatTextField_->setOutletName("subCatTextField");
    currencyAmountTextField_ = entryField({150, 16, 110, 38}, "");
    currencyAmountTextField_->setOutletName("currencyAmountTextField");
    currencyAmountTextField_->setFont(ui::Font::boldSystem(18));
    currencyAmountTextField_->setTextAlignment(ui::TextAlignment::Right);
    currencyAmountTextField_->setText(newSplit_.currencyAmount);
    currencyLabel_ = smallLabel({218, 39, 35, 12}, ui::TextAlignment::Right);
    currencyLabel_->setOutletName("currencyLabel");
    currencyLabel_->setText(newSplit_.currency);
    nativeAmountLabel_ = smallLabel({155, 39, 90, 12}, ui::TextAlignment::Left);
    nativeAmountLabel_->setOutletName("nativeAmountLabel");
    // One button spans both name fields: it runs from y 5 to 68, and the fields take 5 to 33 and
    // 35 to 63. A tap on either opens the category picker.
    catSelectButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{10, 5, 115, 63});
    catSelectButton_->setAccessibilityLabel(L("Pick category"));
    catSelectButton_->addTarget([this](ui::Control&) { selectCategory(); });
    amountSelectButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{150, 16, 110, 38});
    amountSelectButton_->setAccessibilityLabel(L("Enter amount"));
    amountSelectButton_->addTarget([this](ui::Control&) { enterAmount(); });
}

// The amount's controls keep their distance from the row's right edge, as the amounts above them.
void MultiCategoriesVC::placeAmountControls(double extra) {
    // These positions repeat those in makeEntryControls plus the extra width. In a 400-point row
    // extra is 80, so the amount field moves from x 150 to 230.
    currencyAmountTextField_->setFrame({150 + extra, 16, 110, 38});
    currencyLabel_->setFrame({218 + extra, 39, 35, 12});
    nativeAmountLabel_->setFrame({155 + extra, 39, 90, 12});
    amountSelectButton_->setFrame({150 + extra, 16, 110, 38});
}

// The currency is taken by value on purpose: addEntry passes newSplit_.currency, which the first
// line here overwrites, and a reference would then read the new line's value instead.
void MultiCategoriesVC::resetNewSplit(std::string currency) {
    newSplit_ = CategorySplit{};
    newSplit_.currency = std::move(currency);
    newSplit_.currencyAmount = Money::zero(newSplit_.currency).plain();
    newSplit_.nativeAmount = Money::zero(homeCurrency_).plain();
}

std::string MultiCategoriesVC::totalText() const { return CategorySplit::totalOf(items).amount.shown(); }

void MultiCategoriesVC::showTotal() { titleView_->label2()->setText(totalText()); }

int MultiCategoriesVC::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    // The extra row is the entry row, present even when items is empty or the split is full.
    return static_cast<int>(items.size()) + 1;
}

double MultiCategoriesVC::tableViewHeightForRow(ui::TableView&, ui::IndexPath ip) {
    return static_cast<std::size_t>(ip.row) < items.size() ? 40 : 70;
}

ui::EditingStyle MultiCategoriesVC::tableViewEditingStyleForRow(ui::TableView&, ui::IndexPath ip) {
    // The insert style just marks the entry row; tableViewCommitEditingStyle ignores it, and a
    // line is added through the pickers instead.
    return static_cast<std::size_t>(ip.row) < items.size() ? ui::EditingStyle::Delete : ui::EditingStyle::Insert;
}

ui::TableViewCellPtr MultiCategoriesVC::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    const auto row = static_cast<std::size_t>(ip.row);
    if (row >= items.size()) {
        auto cell = t.dequeueReusableCell("AddMCCell");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "AddMCCell");
        cell->setSelectionStyle(ui::SelectionStyle::None);
        // The controls may still sit in an earlier cell, so each is taken out before it is added
        // here. The buttons come last in the list to lie above the fields and receive the taps.
        for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
                 catTextField_, subCatTextField_, currencyAmountTextField_, currencyLabel_, nativeAmountLabel_,
                 catSelectButton_, amountSelectButton_}) {
            v->removeFromSuperview();
            cell->contentView()->addSubview(v);
        }
        placeAmountControls(MCCell::extraWidth(t.bounds().width));
        return cell;
    }
    // When the queue has no cell to give, the cast yields null as well, and a new cell is made.
    auto cell = std::dynamic_pointer_cast<MCCell>(t.dequeueReusableCell("MultiCategoryCell"));
    if (!cell) cell = std::make_shared<MCCell>("MultiCategoryCell");
    const CategorySplit& item = items[row];
    cell->label1()->setText(item.category);
    cell->label2()->setText(item.inCurrency().shown());
    cell->label3()->setText(item.subCategory);
    if (auto icon = ImageCache::getImage(item.icon)) {
        cell->imageView2()->setImage(icon->asTemplate());
        cell->imageView2()->setTintColor(ui::Color::lightGray());
    } else {
        // A reused cell still holds the icon of its former entry, so an entry without an image has
        // to clear it.
        cell->imageView2()->setImage({});
    }
    return cell;
}

void MultiCategoriesVC::tableViewCommitEditingStyle(ui::TableView& t, ui::EditingStyle style, ui::IndexPath ip) {
    const auto row = static_cast<std::size_t>(ip.row);
    if (style != ui::EditingStyle::Delete || row >= items.size()) return;
    // The entry leaves items before the row leaves the table, because the table's row count comes
    // from items: with two entries there are three rows, and after the erase two, matching one
    // deleted row.
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(row));
    t.deleteRows({ip}, ui::RowAnimation::Right);
    showTotal();
}

void MultiCategoriesVC::saveItems() {
    // The answer holds the finished entries alone. A line with just a category or just an amount
    // is still in newSplit_ and is not part of it.
    if (delegate) delegate->childControllerDone(*this, true, delegateContext, valueFromItems(items), nullptr);
}

// This both tests and reports, so callers simply return on true. The pickers ask before opening,
// sparing the user a choice that could not be kept, and addEntry asks again before the list grows.
bool MultiCategoriesVC::saysTheSplitIsFull() {
    if (items.size() < TypingBounds::kSplitLines) return false;
    const std::string full =
        fnd::format(L("A split may have at most %d lines."), static_cast<int>(TypingBounds::kSplitLines));
    ui::AlertView::make(L("Split"), full, nullptr, L("OK"), {})->show();
    return true;
}

void MultiCategoriesVC::selectCategory() {
    if (saysTheSplitIsFull()) return;
    auto picker = ScreenCatalogue::open<CategoryViewController>("CategoryViewController");
    if (!picker || !navigationController()) return;
    // The picker starts from the names in the fields, which are empty after a line has been added.
    picker->currentSelectedCategory = catTextField_->text();
    picker->currentSelectedSubcategory = subCatTextField_->text();
    picker->browseOnly = false;
    picker->delegate = this;
    if (ui::Device::isTablet()) picker->setContentSizeForViewInPopover(kCategoriesPopoverSize);
    navigationController()->pushViewController(picker, true);
}

void MultiCategoriesVC::enterAmount() {
    if (saysTheSplitIsFull()) return;
    auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
    if (!pad || !navigationController()) return;
    pad->currencyButtonEnabled = true;
    pad->screentitle = L("Amount");
    pad->nativeCurrency = homeCurrency_;
    // The pad receives the unfinished line's amounts, so opening it a second time continues from
    // the amount entered before.
    pad->amount = newSplit_.nativeAmount;
    pad->currency = newSplit_.currency;
    pad->currencyAmount = newSplit_.currencyAmount;
    pad->forTransfer = false;
    pad->delegate = this;
    if (ui::Device::isTablet()) pad->setContentSizeForViewInPopover(kCategoriesPopoverSize);
    // Title view and title are both emptied while the pad is on top; viewWillAppear restores the
    // title view.
    navigationItem().setTitleView(nullptr);
    setTitle("");
    navigationController()->pushViewController(pad, true);
}

void MultiCategoriesVC::closePicker() {
    // Popping to this screen, not by one step, also removes anything a picker has pushed above
    // itself.
    if (auto* nav = navigationController()) nav->popToViewController(*this, true);
}

// The two keys the picker sends are left unused; lookUpKeys finds them from the names. An empty
// name keeps the one already in the field.
void MultiCategoriesVC::categorySelectControllerSelectedCategory(const std::string& category,
                                                                 const std::string& subCategory, int, int) {
    if (!category.empty()) {
        catTextField_->setText(category);
        newSplit_.category = category;
    }
    if (!subCategory.empty()) {
        subCatTextField_->setText(subCategory);
        newSplit_.subCategory = subCategory;
    }
    // The lookup reads the text fields, so it has to follow the two blocks above, and addEntry
    // needs the keys it finds.
    lookUpKeys();
    closePicker();
    addEntry();
}

void MultiCategoriesVC::lookUpKeys() {
    // The keys are zeroed first, so names that match no row leave them at 0 and addEntry refuses
    // the line, instead of filing it under the keys of an earlier choice.
    newSplit_.catKey = 0;
    newSplit_.subCatKey = 0;
    // Both names are matched, since subcategories of different categories may share a name. The
    // first row found is used.
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT S.key, S.catKey, S.icon FROM SubCategory S, Category C WHERE S.name = %@ "
                                   "and S.catKey = C.key and C.name = %@;",
                                   subCatTextField_->text(), catTextField_->text()));
    if (!row.step()) return;
    newSplit_.subCatKey = row.columnInt(0);
    newSplit_.catKey = row.columnInt(1);
    newSplit_.icon = row.isNull(2) ? std::string() : row.columnText(2);
}

void MultiCategoriesVC::aiControllerDone(AmountInputController&, const std::string& currency,
                                         const std::string& currencyAmount, const std::string& nativeAmount) {
    newSplit_.currencyAmount = currencyAmount;
    newSplit_.currency = currency;
    newSplit_.nativeAmount = nativeAmount;
    currencyAmountTextField_->setText(currencyAmount);
    currencyLabel_->setText(currency);
    // The home amount is shown just for a line in another currency; for the home currency it would
    // repeat the amount above it.
    nativeAmountLabel_->setText(currency != homeCurrency_ ? fnd::format("%@ %@", homeCurrency_, nativeAmount) : "");
    closePicker();
    addEntry();
}

void MultiCategoriesVC::addEntry() {
    // This runs after each picker, so the first answer normally stops here. With a category chosen
    // and the amount still 0 the line waits in newSplit_; when the pad then returns 12.50, the
    // same test passes and the line is added.
    if (newSplit_.catKey < 1 || newSplit_.subCatKey < 1 || newSplit_.inCurrency().isZero()) return;
    if (saysTheSplitIsFull()) return;
    // The line is copied into items before the reset wipes it. The next line keeps its currency,
    // which is why currencyLabel_ needs no change below.
    items.push_back(newSplit_);
    resetNewSplit(newSplit_.currency);
    currencyAmountTextField_->setText("");
    nativeAmountLabel_->setText("");
    // Clearing the names matters beyond the display: lookUpKeys and selectCategory read them from
    // these fields, so old text would carry over into the next line.
    catTextField_->setText("");
    subCatTextField_->setText("");
    // The reload shows the new entry and moves the entry row down by one; the title is not part of
    // the table, so the total is refreshed separately.
    tableView()->reloadData();
    showTotal();
}
