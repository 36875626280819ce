/*
 * Explains why the ledger did not open and offers two ways on. One button pushes the backup
 * screen; the other asks for confirmation and then runs the full reset. A reset that succeeds
 * leads to the restart prompt, and one that fails ends in an alert with this screen still in
 * place.
 */
#include "Classes/screens/app/UnopenedLedgerViewController.h"

#include <algorithm>

#include "Classes/ledger/core/UnopenedLedger.h"
#include "Classes/ledger/core/UnopenedLedgerText.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/FullReset.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextMeasure.h"

namespace {

constexpr double kMargin = 20;
constexpr double kButtonHeight = 44;

}  // namespace

UnopenedLedgerViewController::UnopenedLedgerViewController()
    : message_(std::make_shared<ui::Label>()),
      restore_(ui::Button::withType(ui::ButtonType::System)),
      reset_(ui::Button::withType(ui::ButtonType::System)) {
    setTitle(L("Couldn't open the ledger"));
}

void UnopenedLedgerViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    view()->setBackgroundColor(ui::Color::whiteColor());
    message_->setNumberOfLines(0);
    message_->setFont(ui::Font::system(16));
    message_->setText(UnopenedLedgerText::message(db::ledgerProblem(), UnopenedLedger::keptName()));
    restore_->setTitle(L("Backup/Restore"));
    restore_->addTarget([this](ui::Control&) { restoreBackup(); });
    reset_->setTitle(L("Full Reset"));
    reset_->setTitleColor(ui::Color::redColor());
    reset_->addTarget([this](ui::Control&) { confirmFullReset(); });
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (const auto& v : {std::static_pointer_cast<ui::View>(message_), std::static_pointer_cast<ui::View>(restore_),
                          std::static_pointer_cast<ui::View>(reset_)})
        view()->addSubview(v);
    viewWillLayoutSubviews();
}

void UnopenedLedgerViewController::viewWillLayoutSubviews() {
    const ui::Rect bounds = view()->bounds();
    // A view 320 wide leaves 280 for the text. The floor of 100 covers a view that has no size
    // yet, where 0 - 40 would give a negative width to measure with.
    const double width = std::max(bounds.width - 2 * kMargin, 100.0);
    // The height follows the wrapped text, and both buttons are placed from it, so a longer
    // message pushes them down instead of running under them.
    const double height = ui::TextMeasure::lineCount(message_->text(), message_->font(), width) *
                          ui::TextMeasure::lineHeight(message_->font());
    message_->setFrame({kMargin, kMargin, width, height});
    restore_->setFrame({kMargin, kMargin * 2 + height, width, kButtonHeight});
    reset_->setFrame({kMargin, kMargin * 2 + height + kButtonHeight, width, kButtonHeight});
}

void UnopenedLedgerViewController::restoreBackup() {
    auto backup = ScreenCatalogue::open("BackupRestoreViewController");
    if (backup && navigationController()) navigationController()->pushViewController(backup, true);
}

void UnopenedLedgerViewController::confirmFullReset() {
    resetAlert_ = ui::AlertView::make(
        L("Fully reset Brivane?"),
        UnopenedLedgerText::keptAs(UnopenedLedger::keptName()) + "\n\n" + L("Would you like to continue?"), this,
        L("No"), {L("Yes")});
    resetAlert_->show();
}

void UnopenedLedgerViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int index) {
    // Index 0 is No, the cancel button. Whatever else arrives counts as Yes and starts the reset.
    if (index == 0) return;
    const auto kept = FullReset::perform();
    // Without a kept file there is no restart prompt, so the person stays here and can still
    // restore a backup.
    if (!kept) {
        ui::AlertView::make(L("Couldn't open the ledger"), UnopenedLedgerText::notKept(), nullptr, L("OK"))->show();
        return;
    }
    Suicide::commit(L("Brivane fully reset!"));
}
