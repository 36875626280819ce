#pragma once
// One row of an account register: the check button that reconciles the row, what the row is
// (label1), its amount (label2), its date with a detail (label3) and the balance after it (label4).
// Tapping the check button flips the row's reconciled state at once and writes it; the table is not
// read again.
#include <memory>
#include <string>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/screens/accounts/AccountRegister.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class TransCell : public ui::TableViewCell {
public:
    explicit TransCell(const std::string& reuseIdentifier);

    const std::shared_ptr<ui::Button>& checkedButton() const { return checkedButton_; }
    const std::shared_ptr<ui::Label>& label1() const { return label1_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }
    const std::shared_ptr<ui::Label>& label4() const { return label4_; }

    bool checked = false;
    int transType = 0;
    int transKey = 0;
    int accountKey = 0;
    int rowKey = 0;  // the AccountTrans row shown

    // Fills the row as both registers show it: the captions and check mark of `labels`, amount in
    // the account's currency and its colour, the balance after it and the disclosure indicator.
    void showRow(const AccountTrans& row, const std::string& currency, const AccountRegister::Labels& labels);

    void hideCheckedButton(bool hide);
    void setCheckedVal(bool value);
    void checkedButtonPressed();

    void layoutSubviews() override;
    std::string displayedText() const override { return label1_->text(); }

private:
    std::shared_ptr<ui::Button> checkedButton_;
    std::shared_ptr<ui::Label> label1_, label2_, label3_, label4_;
};
