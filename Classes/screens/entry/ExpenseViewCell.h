#pragma once
// The list row of one expense, or of one income entry carried in an Expense: the subcategory icon
// tinted by the row's position, the name (with a paper clip when a receipt photo is stored) and the
// amount on top, and below them the date with the notes, or else the payee's or the account's name.
#include <memory>
#include <string>

#include "Classes/ledger/core/Expense.h"
#include "Platform/ui/TableViewCell.h"

class ExpenseViewCell : public ui::TableViewCell {
public:
    explicit ExpenseViewCell(const std::string& reuseIdentifier);

    // Shows `expense`: every text, the icon and the amount's colour are set afresh (the payee or
    // account name is looked up here, once), so a reused row keeps nothing of the entry before.
    // `position` (0 or more) picks the icon's tint, palette entry position % 5; the amount is green
    // for income and red for an expense (red when both are set), else in the text colour.
    void setExpense(Expense expense, int position = 0, bool isIncome = false, bool isExpense = false);
    const Expense& expense() const { return expense_; }
    int position() const { return position_; }
    bool isIncome() const { return isIncome_; }
    bool isExpense() const { return isExpense_; }

    const std::shared_ptr<ui::Label>& label1() const { return label1_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return imageView_; }
    // The paper clip after the name, shown when a receipt photo is stored.
    const std::shared_ptr<ui::ImageView>& receiptView() const { return receiptView_; }

    void layoutSubviews() override;
    // The row is found by its name line.
    std::string displayedText() const override { return label1_->text(); }

private:
    std::string secondLine() const;

    Expense expense_;
    int position_ = 0;
    bool isIncome_ = false;
    bool isExpense_ = false;
    std::shared_ptr<ui::Label> label1_, label2_, label3_;
    std::shared_ptr<ui::ImageView> imageView_, receiptView_;
};
