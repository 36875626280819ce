/*
 * Lets the user set a bill's category, subcategory, paying account and notes, and hands the choice
 * to the opener. The opener fills in the keys and notes first; viewDidLoad turns the keys into
 * names, and the pickers then change what is shown. The account is tracked by key, but a category
 * only by its name, so saveOptions looks up the category keys at the end. Nothing is written to
 * the database here: the result leaves through the delegate, which also has to close the screen.
 */
#include "Classes/screens/entry/AdditionalBillOptions.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/EntryFormLook.h"
#include "Classes/screens/entry/TransferSides.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"

namespace {

// How far the pay-from controls move left once the category controls beside them are hidden.
constexpr double kPayFromShift = 75;

// Gives an empty text when no row is found, so a key whose row is gone shows as a blank field.
std::string billOptionValue(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, ""); }

}  // namespace

AdditionalBillOptions::AdditionalBillOptions() : ViewController("AdditionalBillOptions") {
    outlet("categoryCaption", categoryCaption_);
    outlet("category", category_);
    outlet("subCategory", subCategory_);
    outlet("categorySelectButton", categorySelectButton_);
    outlet("categorySelectButton2", categorySelectButton2_);
    outlet("payFromCaption", payFromCaption_);
    outlet("payFrom", payFrom_);
    outlet("payFromSelectButton", payFromSelectButton_);
    outlet("notesCaption", notesCaption_);
    outlet("notes", notes_);
    action("selectCategory", [this](ui::View&) { selectCategory(); });
    action("selectPayFromAccount", [this](ui::View&) { selectPayFromAccount(); });
}

// Reads the keys, the notes and hideCategory, so the opener must set them before the view loads;
// later changes to them are not shown.
void AdditionalBillOptions::viewDidLoad() {
    notes_->setMaxLength(TypingBounds::kNotes);
    ScreenLook::tintNavigationBar(*this);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                                                        [this](ui::BarButtonItem&) { saveOptions(); }));
    categoryCaption_->setText(L("Category/Subcategory"));
    payFromCaption_->setText(L("Pay from"));
    notesCaption_->setText(L("Notes"));
    for (const auto& caption : {categoryCaption_, payFromCaption_, notesCaption_}) EntryFormLook::caption(*caption, 14);
    for (const auto& field : {category_, subCategory_, payFrom_}) field->setFont(ui::Font::system(14));
    if (catKey != 0) category_->setText(billOptionValue(fnd::sql("SELECT name from Category where key = %d;", catKey)));
    // Both keys are in the condition, so a subcategory that does not belong to the given category
    // shows as blank.
    if (subCatKey != 0)
        subCategory_->setText(billOptionValue(
            fnd::sql("SELECT name from Subcategory where key = %d and catKey = %d;", subCatKey, catKey)));
    if (payFromAccountKey != 0) {
        payFrom_->setText(TransferSides::accountName(payFromAccountKey));
        // An account without a name to show counts as no account: the key goes back to 0, so that
        // saving does not return an account the user cannot see.
        if (payFrom_->text().empty()) payFromAccountKey = 0;
    }
    notes_->setText(notesText);
    EntryFormLook::notes(*notes_, this);
    if (hideCategory) hideCategoryPart();
    Theme::customizePopupView(*this);
}

// Hides the category controls and moves the pay-from controls into the free space. The shift is
// relative to the current frame, so it must run only once for each loaded view; viewDidLoad is its
// one caller.
void AdditionalBillOptions::hideCategoryPart() {
    categoryCaption_->setHidden(true);
    category_->setHidden(true);
    subCategory_->setHidden(true);
    categorySelectButton_->setHidden(true);
    categorySelectButton2_->setHidden(true);
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{payFromCaption_, payFrom_, payFromSelectButton_}) {
        ui::Rect f = view->frame();
        // A control at x = 100 ends up at x = 25; its width and height stay the same.
        f.x -= kPayFromShift;
        view->setFrame(f);
    }
    payFromCaption_->setTextAlignment(ui::TextAlignment::Center);
    payFrom_->setTextAlignment(ui::TextAlignment::Center);
}

void AdditionalBillOptions::viewWillAppear(bool) { setTitle(L("Bill Options")); }

void AdditionalBillOptions::selectCategory() {
    auto picker = ScreenCatalogue::open<CategoryViewController>("CategoryViewController");
    if (!picker) return;
    // The picker is given names, not keys, so it starts from what the fields show, including a
    // choice not saved yet.
    picker->currentSelectedCategory = category_->text();
    picker->currentSelectedSubcategory = subCategory_->text();
    picker->browseOnly = false;
    picker->delegate = this;
    if (!ui::Device::isTablet()) navigationItem().setTitle("");
    children_.open(picker, *category_, ui::ArrowLeft);
}

void AdditionalBillOptions::selectPayFromAccount() {
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (!picker) return;
    picker->selectOnly = true;
    picker->delegate = this;
    // Comes back as extraParam in childControllerDone, which accepts an account only under this
    // same text.
    picker->delegateContext = "PayFrom";
    if (!ui::Device::isTablet()) navigationItem().setTitle("");
    children_.open(picker, *payFrom_, ui::ArrowLeft);
}

// An empty name leaves the field as it was. The two numbers are not used: saveOptions finds the
// keys from the names.
void AdditionalBillOptions::categorySelectControllerSelectedCategory(const std::string& category,
                                                                     const std::string& subCategory, int, int) {
    if (!category.empty()) category_->setText(category);
    if (!subCategory.empty()) subCategory_->setText(subCategory);
    children_.close();
}

void AdditionalBillOptions::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    // Without a chosen account, key and name both stay unchanged, and the picker is closed all the
    // same.
    if (extraParam.asString() == "PayFrom" && !extraParam2.isNull()) {
        payFromAccountKey = static_cast<int>(extraParam2.asInt());
        payFrom_->setText(extraParam3.asString());
    }
    children_.close();
}

// The return key closes the keyboard and adds no line to the notes. Only a replacement that is
// exactly one line break is refused; pasted text with line breaks inside it goes through.
bool AdditionalBillOptions::textViewShouldChangeText(ui::TextView& textView, ui::TextRange,
                                                     const std::string& replacement) {
    if (replacement != "\n") return true;
    textView.resignFirstResponder();
    return false;
}

void AdditionalBillOptions::saveOptions() {
    // Both names are needed, since two categories may each have a subcategory of the same name.
    // The join makes sure that the two keys belong together.
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT S.key, S.catKey FROM SubCategory S, Category C WHERE S.name = %@ and "
                                   "S.catKey = C.key and C.name = %@;",
                                   subCategory_->text(), category_->text()));
    // Without a match, the keys the screen was opened with are kept and passed on.
    if (row.step()) {
        subCatKey = row.columnInt(0);
        catKey = row.columnInt(1);
    }
    // The opener reads these values by position: category key, subcategory key, account key (0 for
    // none) and notes.
    if (delegate)
        delegate->childControllerDone(*this, true, delegateContext, catKey, subCatKey, payFromAccountKey,
                                      notes_->text());
}
