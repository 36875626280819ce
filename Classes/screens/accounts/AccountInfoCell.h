#pragma once
// The figures of one account in four lines of caption (odd labels, left) and amount (even labels,
// right): the opening balance, funds in, funds out and the resulting balance.
#include <array>
#include <memory>
#include <string>

#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class AccountInfoCell : public ui::TableViewCell {
public:
    explicit AccountInfoCell(const std::string& reuseIdentifier);

    // label(1) … label(8).
    const std::shared_ptr<ui::Label>& label(int n) const { return labels_.at(static_cast<std::size_t>(n - 1)); }

    void layoutSubviews() override;

private:
    std::array<std::shared_ptr<ui::Label>, 8> labels_;
};
