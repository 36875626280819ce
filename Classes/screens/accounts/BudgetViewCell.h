#pragma once
// The list row of one budget line (the budget screens, the budget history, the look-back screen):
// the icon tinted by the row's position, the name, the budget (plus rollover) with its cycle's name,
// the amount spent, the amount still available (green above 0, red below, neutral at 0) and the
// budget bar. The owner sets every figure, also on a reused row; the row computes no budget.
#include <memory>
#include <optional>
#include <string>

#include "Classes/screens/accounts/ProgressView.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class BudgetViewCell : public ui::TableViewCell {
public:
    explicit BudgetViewCell(const std::string& reuseIdentifier = "BudgetViewCell");

    // Set by the owner before the row is laid out.
    std::string label1Str;
    std::optional<std::string> icon;  // image name; none shows no icon
    double budgetAmount = 0;
    double expAmount = 0;
    double rolloverBalance = 0;
    int budgetCycle = -1;        // index into the budget cycle names; -1 shows none
    double availableAmount = 0;  // laid out as 0 when below the home currency's smallest unit
    int position = 0;            // picks the icon's tint

    // The bar for a budget B (budget plus rollover) and spending E, `fullLength` points long: the
    // share spent while E stays within B, else the share of E that B covers, the rest red. No bar
    // without a budget or with one of 0 or less that nothing overspends.
    struct Bar {
        double length = 0;
        double firstPart = 0;
        bool overspent = false;
    };
    static Bar barFor(double budgetAmount, double rolloverBalance, double expAmount, double fullLength);

    const std::shared_ptr<ui::View>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& label1() const { return label1_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }
    const std::shared_ptr<ui::Label>& label4() const { return label4_; }
    const std::shared_ptr<ProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::Label>& labelCycle() const { return labelCycle_; }
    const std::shared_ptr<ui::ImageView>& iconImage() const { return iconImage_; }

    void layoutSubviews() override;
    std::string displayedText() const override { return label1Str; }

private:
    std::shared_ptr<ui::View> iconView_;
    std::shared_ptr<ui::ImageView> iconImage_;
    std::shared_ptr<ui::Label> label1_, label2_, label3_, label4_;
    std::shared_ptr<ProgressView> progressView_;
    std::shared_ptr<ui::Label> labelCycle_;
};
