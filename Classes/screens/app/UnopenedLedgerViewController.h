#pragma once
// Shown in place of the app's screens while the ledger cannot be opened: why, what the person can
// do (update Brivane, restore a backup, or start again with Full Reset, which keeps the file), and
// the two buttons that lead there. No screen that would work on an empty ledger is reachable.
#include <memory>

#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"

class UnopenedLedgerViewController : public ui::ViewController, public ui::AlertViewDelegate {
public:
    UnopenedLedgerViewController();
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

private:
    void restoreBackup();
    void confirmFullReset();

    std::shared_ptr<ui::Label> message_;
    std::shared_ptr<ui::Button> restore_;
    std::shared_ptr<ui::Button> reset_;
    std::shared_ptr<ui::AlertView> resetAlert_;
};
