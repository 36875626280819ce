#pragma once
// The look-back: budget against the expenses of each expense type (fixed, variable, discretionary)
// over a date range the user picks, as a bar chart or as tables that also give the income, the
// essential expenses (fixed plus variable) and the disposable income. "Lookback by Category" opens
// the categories of the same range. The range lives only in the two date fields, which are picked,
// never typed: it starts from the first month of the oldest expense to the end of this month at
// each opening. It only reads the ledger.
#include <memory>
#include <string>

#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

class LookbackViewController : public ui::ViewController,
                               public ui::WebViewDelegate,
                               public ChildViewControllerDelegate,
                               public UpdatableScreen {
public:
    static constexpr int kTables = 0;
    static constexpr int kBarChart = 1;

    LookbackViewController();
    ~LookbackViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    // The nine amounts of the range in the two fields.
    void computeAmounts();
    // The page of the view mode from the amounts as they stand.
    void updateView() override;
    void modeButtonPressed();
    void selectLookbackStartDate();
    void selectLookbackEndDate();
    // A date picker's answer: extraParam the tag ("StartDate" or "EndDate"), extraParam2 the day or
    // null (Cancel). The other end follows when the range would turn round.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void lookbackCategoryButtonPressed();
    void lookbackInfoButtonPressed();

    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;

    struct Amounts {
        double budgetFixed = 0, budgetVariable = 0, budgetDiscretionary = 0, budgetTotal = 0;
        double expenseFixed = 0, expenseVariable = 0, expenseDiscretionary = 0, expenseTotal = 0;
        double incomeTotal = 0;
    };
    const Amounts& amounts() const { return amounts_; }
    int webViewMode() const { return webViewMode_; }
    const std::shared_ptr<ui::TextField>& startDateField() const { return lookbackStartDate; }
    const std::shared_ptr<ui::TextField>& endDateField() const { return lookbackEndDate; }
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const ChildScreenHost& children() const { return children_; }

private:
    void pickDate(const char* context, const std::string& caption, ui::TextField& field);
    std::string chartPage() const;
    std::string tablesPage() const;

    std::shared_ptr<ui::Label> lookbackStartDateCaption, lookbackEndDateCaption;
    std::shared_ptr<ui::TextField> lookbackStartDate, lookbackEndDate;
    std::shared_ptr<ui::Button> lookbackStartDateButton, lookbackEndDateButton;
    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<ui::Button> lookbackCategoryButton, lookbackInfoButton;
    std::shared_ptr<ui::View> innerView;
    std::shared_ptr<ui::Button> chartModeButton_;
    ChildScreenHost children_{*this};
    Amounts amounts_;
    int webViewMode_ = kBarChart;
};
