/*
 * Checks that the bill options screen answers its delegate with the right category, subcategory
 * and account keys together with the notes. The fixture stores two categories and a bank account,
 * opens the screen with given keys, and collects what Save sends back. One test runs a table of
 * openings, including hidden category fields and an account that does not exist; the other answers
 * the account picker and tries the return key in the notes.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/AdditionalBillOptions.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Keeps the four values of each answer.
class OptionAnswers : public ChildViewControllerDelegate2 {
public:
    void childControllerDone(ui::ViewController&, bool, const fnd::Value& context, const fnd::Value& cat,
                             const fnd::Value& subCat, const fnd::Value& account, const fnd::Value& notes) override {
        // Turns the loosely typed values into plain ones at once, so the tests compare numbers and
        // strings.
        all.push_back({context.asString(), cat.asInt(), subCat.asInt(), account.asInt(), notes.asString()});
    }
    struct Answer {
        std::string context;
        long long catKey, subCatKey, payFromAccountKey;
        std::string notes;
        // Equality covers the context and notes as well as the three keys.
        bool operator==(const Answer&) const = default;
    };
    std::vector<Answer> all;
};

class AdditionalBillOptionsTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The apostrophes matter: Save has to find these keys by name, and a name put unescaped
        // into a query would break it.
        entrytest::addCategory(901, "Kids' things", 0, 911, "Toys 'n' games");
        entrytest::addCategory(902, "Home bills", 1, 921, "Power supply");
        bank = entrytest::addAccount("Bank", "Checking", 0);
    }
    std::shared_ptr<AdditionalBillOptions> open(int catKey, int subCatKey, int account, bool hideCategory) {
        // The keys, the notes and the hidden flag are set before the screen is shown, because it
        // fills its fields from them when it loads.
        auto options = ScreenCatalogue::open<AdditionalBillOptions>("AdditionalBillOptions");
        options->catKey = catKey;
        options->subCatKey = subCatKey;
        options->payFromAccountKey = account;
        options->notesText = "Pay early";
        options->hideCategory = hideCategory;
        options->delegate = &answers;
        options->delegateContext = "AdditionalBillOptions";
        show(ui::NavigationController::withRoot(options));
        d.layout();
        return options;
    }
    OptionAnswers answers;
    int bank = 0;
};

TEST_P(AdditionalBillOptionsTest, SaveAnswersTheKeysOfTheShownNames) {
    // A placeholder, because the table is constant while the real key is known only once SetUp has
    // added the account.
    constexpr int kBank = -1;  // the bank account
    struct Case {
        const char* name;
        int catKey, subCatKey, account;  // opened with
        bool hideCategory;
        const char* pickCategory;  // nullptr: left as loaded
        int answeredCat, answeredSubCat, answeredAccount;
    };
    // In the first case 902 and 921 are replaced by 901 and 911 through the picked names. In the
    // last no account has key 999, so 0 is answered instead of a dangling key.
    const Case cases[] = {
        {"names with apostrophes are found", 902, 921, 0, false, "Kids' things", 901, 911, 0},
        {"empty names keep the keys it was opened with", 0, 0, 0, false, nullptr, 0, 0, 0},
        {"hidden category fields still answer their keys", 902, 921, kBank, true, nullptr, 902, 921, kBank},
        {"an account that is gone answers 0", 902, 921, 999, false, nullptr, 902, 921, 0},
    };
    // Swaps the placeholder for the real key, both on opening and in the expected answer, and
    // passes other keys through.
    const auto account = [this](int key) { return key == kBank ? bank : key; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = open(c.catKey, c.subCatKey, account(c.account), c.hideCategory);
        EXPECT_EQ(d.title(), "Bill Options");
        EXPECT_EQ(d.exists("category"), !c.hideCategory);
        // The last two arguments are zeros, so the 901 and 911 expected afterwards cannot have
        // come from them.
        if (c.pickCategory) options->categorySelectControllerSelectedCategory(c.pickCategory, "Toys 'n' games", 0, 0);
        ASSERT_TRUE(d.tap("Save"));
        const OptionAnswers::Answer expected{"AdditionalBillOptions", c.answeredCat, c.answeredSubCat,
                                             account(c.answeredAccount), "Pay early"};
        // This check says only whether the whole answer matches; the three below it show which key
        // differs.
        EXPECT_TRUE(answers.all.back() == expected);
        EXPECT_EQ(answers.all.back().catKey, c.answeredCat);
        EXPECT_EQ(answers.all.back().subCatKey, c.answeredSubCat);
        EXPECT_EQ(answers.all.back().payFromAccountKey, account(c.answeredAccount));
    }
}

TEST_P(AdditionalBillOptionsTest, TheAccountPickerAndTheReturnKeyAnswerIntoTheScreen) {
    auto options = open(0, 0, 0, false);
    EXPECT_EQ(d.text("payFrom"), "");
    options->childControllerDone(*options, true, "PayFrom", bank, "Bank");
    EXPECT_EQ(d.text("payFrom"), "Bank");
    auto notes = d.find<ui::TextView>("notes");
    // The return key is refused as text, so no line break enters the notes, while an ordinary
    // character is let through.
    EXPECT_FALSE(options->textViewShouldChangeText(*notes, {0, 0}, "\n"));
    EXPECT_TRUE(options->textViewShouldChangeText(*notes, {0, 0}, "x"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.all.back().payFromAccountKey, bank);
    // Exactly one answer, from Save: neither picking the account nor the return key sent one.
    EXPECT_TRUE(answers.all.size() == 1);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AdditionalBillOptionsTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
