#pragma once
// Ledger rows for the budget screens' tests: categories, subcategories, budgets through the budget
// writes, overrides, closed periods and detail expenses. The test clock stands at 2026-12-13 12:00
// unless a test moves it.
#include <string>

#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "support/ScreenFixture.h"

namespace budgettest {

// Counts the answers a child screen sends and keeps the last reload flag.
struct Answers : ChildViewControllerDelegate {
    void childControllerDone(ui::ViewController&, bool parentNeedsReload, const fnd::Value&, const fnd::Value&,
                             const fnd::Value&) override {
        ++count;
        lastReload = parentNeedsReload;
    }
    int count = 0;
    bool lastReload = false;
};

// Empties the category tables and every budget table, and sets the home currency to USD in en_US.
void emptyBudgets();
int category(const std::string& name, int seqNum = 0);
int subCategory(int catKey, const std::string& name, int seqNum = 0, const std::string& icon = "Lunch.png");
// The subcategory's 'E' budget, written as the budget entry form writes it.
void budget(int catKey, int subCatKey, const std::string& amount, int cycle, const std::string& start,
            bool rollover = false, const std::string& rolloverBalance = "0");
void override(int catKey, int subCatKey, int cycle, const std::string& start, const std::string& end,
              const std::string& amount);
void closedPeriod(int catKey, int subCatKey, const std::string& start, const std::string& end,
                  const std::string& amount, const std::string& rolloverBalance);
void expense(int catKey, int subCatKey, double amount, const std::string& date);
std::string value(const std::string& sql);
// The amount pad's answer of `amount` in USD to `form`.
void padAnswers(AmountInputControllerDelegate& form, const std::string& amount);

// A budget screen's test on every device kind: empty budgets, and the subcategory Lunch of Food.
class BudgetScreenTest : public testenv::ScreenFixture {
protected:
    void SetUp() override;
    int food = 0, lunch = 0;
};

}  // namespace budgettest
