#pragma once
// A row of the accounts screen: the account's icon, its name and current balance, its reconciled
// balance below, the home-currency equivalent of a foreign-currency account, and a mark ("*") at the
// left edge for an account left out of the home totals. The labels are those of the two-line list
// row, placed after the icon.
#include <memory>
#include <string>

#include "Classes/screens/entry/IncomeCell.h"
#include "Platform/ui/ImageView.h"

class AccountCell : public IncomeCell {
public:
    explicit AccountCell(const std::string& reuseIdentifier);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> imageView_;
};
