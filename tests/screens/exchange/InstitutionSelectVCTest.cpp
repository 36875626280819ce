// The institution directory: downloaded from the site-data service, kept for a day, searched.
#include <gtest/gtest.h>

#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/exchange/InstitutionSelectVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Files.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/SearchBar.h"
#include "ledger/exchange/LoopbackBank.h"
#include "support/ScreenFixture.h"

namespace {

using banktest::LoopbackBank;

// The entries are out of order and mix upper case, lower case and an accented first letter, which
// gives both the sorting and the search something to prove.
constexpr const char* kSelectDirectory = R"([{"name":"Zephyr Credit Union","subTitle":"Denver","guid":"z-1"},)"
                                         R"({"name":"ACME BANK","subTitle":"Springfield","guid":"a-1"},)"
                                         R"({"name":"Émile Savings","subTitle":"Lyon","guid":"e-1"}])";

// Stands in for the screen that opened the picker and keeps the name and guid of the last answer.
// Both stay empty until an answer arrives, which the tests use to show that none came.
struct Answer : ChildViewControllerDelegate {
    std::string name, guid;
    void childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value& n,
                             const fnd::Value& g) override {
        name = n.asString();
        guid = g.asString();
    }
};

class InstitutionSelectVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // Set before open(), because showing the picker starts the download.
        bank.setDirectory(kSelectDirectory);
    }
    void TearDown() override {
        // Lets a running fetch finish while the loopback bank and the picker still exist.
        FIFetch::waitUntilIdle();
        ScreenFixture::TearDown();
    }
    void open() {
        picker_ = ScreenCatalogue::open<InstitutionSelectVC>("InstitutionSelectVC");
        // The picker gets the address of answer_, a member declared before picker_ and so
        // destroyed after it.
        picker_->delegate = &answer_;
        picker_->delegateContext = "SelectInstitution";
        show(ui::NavigationController::withRoot(picker_));
        FIFetch::waitUntilIdle();
    }
    std::size_t directoryRequests() const {
        std::size_t n = 0;
        // The comparison yields 1 or 0, so the sum counts the requests for exactly this path.
        for (const auto& r : bank.requests()) n += r.target == "/siteData/fiList.jsonz";
        return n;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& i : picker_->items()) out.push_back(i.name);
        return out;
    }

    LoopbackBank bank;
    Answer answer_;
    std::shared_ptr<InstitutionSelectVC> picker_;
};

TEST_P(InstitutionSelectVCTest, TheDirectoryIsKeptForADay) {
    open();
    EXPECT_EQ(directoryRequests(), 1u);
    // The order goes by character value, not by language: É comes after Z, so "Émile Savings" is
    // last.
    EXPECT_EQ(names(), (std::vector<std::string>{"ACME BANK", "Zephyr Credit Union", "Émile Savings"}));
    EXPECT_TRUE(fnd::Files::exists(fnd::Files::documentsPath(SecureDB::kDirectoryCacheFile)));

    // One second short of a day, 86400 seconds, the saved directory is still used.
    d.advance(86399);
    open();
    EXPECT_EQ(directoryRequests(), 1u) << "read from fiList.json";
    EXPECT_EQ(names().size(), 3u);

    // Now 86401 seconds have passed since the download. The second opening read the file two
    // seconds ago, so the age must count from the download and not from the last use.
    d.advance(2);
    open();
    EXPECT_EQ(directoryRequests(), 2u) << "a day old: downloaded again";
}

TEST_P(InstitutionSelectVCTest, ASearchFiltersIgnoringCaseAndSelectAnswersTheHighlightedRow) {
    open();
    auto bar = d.find<ui::SearchBar>("Search institutions");
    ASSERT_NE(bar, nullptr);
    picker_->searchBarTextDidChange(*bar, "acme");
    EXPECT_EQ(names(), (std::vector<std::string>{"ACME BANK"}));
    // The small é finds the capital É, so ignoring case has to work beyond plain ASCII letters.
    picker_->searchBarTextDidChange(*bar, "émile");
    EXPECT_EQ(names(), (std::vector<std::string>{"Émile Savings"}));
    // An empty search brings back the full list, which must therefore outlive the filtering.
    picker_->searchBarTextDidChange(*bar, "");
    EXPECT_EQ(names().size(), 3u);

    ASSERT_TRUE(d.tap("Select"));
    EXPECT_EQ(answer_.guid, "") << "nothing highlighted, nothing answered";
    ASSERT_TRUE(d.selectRow("Zephyr Credit Union"));
    // Highlighting a row does not answer yet; the delegate hears of it when Select is tapped.
    EXPECT_EQ(answer_.guid, "");
    ASSERT_TRUE(d.tap("Select"));
    EXPECT_EQ(answer_.name, "Zephyr Credit Union");
    EXPECT_EQ(answer_.guid, "z-1");
}

TEST_P(InstitutionSelectVCTest, AFailedDownloadLeavesTheListEmptyAndStoresNothing) {
    testenv::LoopbackHttpServer::Reply missing;
    missing.status = 404;
    // The 404 replaces the reply for this one path and must be set before the picker is opened.
    bank.setReply("/siteData/fiList.jsonz", missing);
    open();
    EXPECT_TRUE(names().empty());
    // With no file saved, the failure cannot pass for a fresh directory at the next opening.
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath(SecureDB::kDirectoryCacheFile)));
    // The query turns NULL into an empty text, so the column passes whether it was not set or is
    // empty.
    EXPECT_EQ(value("SELECT ifnull(future6, '') FROM Settings;"), "");
}

// Unlike the other suites, which run for every device kind, this one runs for the tablet alone.
INSTANTIATE_TEST_SUITE_P(Tablet, InstitutionSelectVCTest, ::testing::Values(ui::DeviceKind::Tablet),
                         testenv::deviceKindName);

}  // namespace
