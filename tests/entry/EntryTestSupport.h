#pragma once
// Shared ground of the entry screens' tests: a delegate that keeps every answer of a child screen,
// and small ledger rows written with plain SQL.
#include <optional>
#include <string>
#include <vector>

#include "Classes/entry/ChildViewControllerDelegate.h"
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

// A screen test whose process has not asked for the colour scheme yet: no theme applied, no look set.
// Afterwards the look is applied again, as the launch leaves it for the tests that follow.
class BeforeTheLookTest : public testenv::ScreenFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The home currency and the locale of Settings.
void useHome(const std::string& currency, const std::string& locale);
// An active account (unless told otherwise) opened on 2026-12-01; a nullopt currency is stored as NULL.
int addAccount(const std::string& name, const std::string& type, double balance, int seqNum = 0,
               std::optional<std::string> currency = std::nullopt, bool active = true);

}  // namespace entrytest
