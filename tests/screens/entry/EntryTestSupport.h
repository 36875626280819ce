#pragma once
// Shared ground of the entry screens' tests: a delegate that keeps every answer of a child screen,
// and small ledger rows written with plain SQL.
#include <optional>
#include <string>
#include <vector>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/ExpenseFormRequest.h"
#include "Platform/ui/ViewController.h"
#include "support/ScreenFixture.h"

namespace entrytest {

// Keeps each answer a child screen sends.
class Answers : public ChildViewControllerDelegate {
public:
    struct Answer {
        ui::ViewController* controller;
        bool parentNeedsReload;
        fnd::Value extraParam, extraParam2, extraParam3;
    };
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override {
        all.push_back({&controller, parentNeedsReload, extraParam, extraParam2, extraParam3});
    }
    const Answer& last() const { return all.back(); }
    std::vector<Answer> all;
};

// Stands in for the expense form in the catalogue for its lifetime and keeps the request each
// opened form got; the real form comes back afterwards.
class ExpenseFormStandIn {
public:
    class Form : public ui::ViewController, public ExpenseFormInput {
    public:
        void takeRequest(const ExpenseFormRequest& r) override { request = r; }
        std::optional<ExpenseFormRequest> request;
    };
    ExpenseFormStandIn();
    ~ExpenseFormStandIn();
    // The form opened last, or nullptr.
    std::shared_ptr<Form> last() const { return last_.lock(); }

private:
    std::weak_ptr<Form> last_;
};

// Category `catKey` and its subcategory `subCatKey`, at display position `seqNum`.
void addCategory(int catKey, const std::string& name, int seqNum, int subCatKey, const std::string& subName);
// A detail expense on `date` (parts of a master pass its key), answering its key.
int addExpense(const std::string& date, int catKey, int subCatKey, double amount, const std::string& notes = "",
               int masterKey = -1);

// The home currency and the locale of Settings.
void useHome(const std::string& currency, const std::string& locale);
// An active account (unless told otherwise) opened on 2026-12-01; a nullopt currency is stored as NULL.
int addAccount(const std::string& name, const std::string& type, double balance, int seqNum = 0,
               std::optional<std::string> currency = std::nullopt, bool active = true);

}  // namespace entrytest
