/*
 * Gates the bank-download area behind a master password. The go button drives three steps, picked
 * by whether the secure store exists and whether savedPassword holds a first entry: take a new
 * password, confirm it, or open the store with what was typed. Confirmation and unlocking both end
 * in openStore, which either moves on to the next screen or hands over to attemptFailed. The
 * failure count is one static integer shared by the instances; it has to be loaded before it is
 * shown and is written back after each openStore call.
 */
#include "Classes/screens/exchange/DCPasswordVC.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <string_view>

#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// checkPassword's message and the text in infoButtonPressed spell out this same set, so a change
// here has to be made in both. Other punctuation, such as a comma or an underscore, does not
// count.
constexpr std::string_view kSpecialCharacters = "-/:;()$&@?![]{}#%*+=<>";

// Hands out a reference, so callers assign to and increment the one static counter directly. It
// stays 0 until initRetryAttempts has read the file.
int& attempts() {
    static int count = 0;
    return count;
}

std::string attemptsPath() { return fnd::Files::documentsPath(SecureDB::kAttemptsFile); }

std::string remainingText(int remaining) {
    return fnd::format(L("%d of %d attempts remaining"), remaining, DCPasswordVC::kMaxAttempts);
}

struct Classes {
    int characters = 0;
    bool upper = false, lower = false, digit = false, special = false;
};

// Letters and digits by their Unicode categories; the length counts characters, not bytes.
Classes classesOf(const std::string& text) {
    Classes c;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 ch = 0;
        // U8_NEXT moves i past the whole sequence, so a two-byte letter such as é adds one
        // character. Ill-formed bytes give a negative ch: they still count towards the length but
        // satisfy no class.
        U8_NEXT(text.data(), i, length, ch);
        ++c.characters;
        if (ch < 0) continue;
        c.upper = c.upper || u_isupper(ch);
        c.lower = c.lower || u_islower(ch);
        c.digit = c.digit || u_charType(ch) == U_DECIMAL_DIGIT_NUMBER;
        // The ASCII test must come before the cast. Cut down to one byte, U+0124 would become
        // 0x24, which is '$', and a letter would pass as a special character.
        c.special =
            c.special || (ch < 0x80 && kSpecialCharacters.find(static_cast<char>(ch)) != std::string_view::npos);
    }
    return c;
}

}  // namespace

// The outlet and action strings are the names used in the DCPasswordVC layout; renaming one means
// changing both places.
DCPasswordVC::DCPasswordVC() : ViewController(ui::Layout::forDevice("DCPasswordVC")) {
    outlet("topLabel", topLabel_);
    outlet("secondLabel", secondLabel_);
    outlet("caption", caption_);
    outlet("securePasswordField", securePasswordField_);
    outlet("passwordFieldSubTitle", passwordFieldSubTitle_);
    outlet("goButton", goButton_);
    outlet("infoButton", infoButton_);
    outlet("message", message_);
    outlet("innerView", innerView_);
    outlet("imageView", imageView_);
    action("goButtonPressed", [this](ui::View&) { goButtonPressed(); });
    action("infoButtonPressed", [this](ui::View&) { infoButtonPressed(); });
}

// Runs on each load of the screen and lets the file win over the count in memory. A first element
// that isn't a number also gives 0, through asInt's default.
void DCPasswordVC::initRetryAttempts() {
    attempts() = 0;
    const auto plist = fnd::PropertyList::read(attemptsPath());
    const fnd::ValueList* list = plist ? plist->list() : nullptr;
    if (list && !list->empty()) attempts() = static_cast<int>(list->front().asInt(0));
}

void DCPasswordVC::saveRetryAttempts() {
    fnd::PropertyList::write(attemptsPath(), fnd::Value(fnd::ValueList{fnd::Value(attempts())}));
}

int DCPasswordVC::retryAttempts() { return attempts(); }

// The count is loaded here, ahead of viewWillAppear, which shows what is left of it. Without a
// store the explanation of the master password appears at once, before anything has been typed.
void DCPasswordVC::viewDidLoad() {
    setTitle(L("Network Import"));
    ScreenLook::tintNavigationBar(*this);
    initRetryAttempts();
    securePasswordField_->setFont(ui::Font::system(14));
    securePasswordField_->setAutocorrection(false);
    securePasswordField_->setSecureTextEntry(true);
    securePasswordField_->setText("");
    caption_->setTextColor(ui::Color::gray());
    goButton_->setTintColor(paletteColors[0]);
    if (auto lock = ImageCache::getTemplateImage("Lock60.png")) imageView_->setImage(*lock);
    imageView_->setTintColor(paletteColors[3]);
    savedPassword.clear();
    Theme::customizeFormView(*this, innerView_.get());
    if (!SecureDB::secureDbExists()) infoButtonPressed();
}

// Chooses the mode afresh on each appearance, because the store may have been created since the
// last one. Coming back after a successful unlock shows "5 of 5 attempts remaining", as openStore
// has reset the count. A new password is typed in clear text, an existing one hidden.
void DCPasswordVC::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (SecureDB::secureDbExists()) {
        caption_->setText(L("Password"));
        passwordFieldSubTitle_->setText(remainingText(kMaxAttempts - attempts()));
        securePasswordField_->setSecureTextEntry(true);
    } else {
        caption_->setText(L("Set Master Password"));
        passwordFieldSubTitle_->setText("");
        securePasswordField_->setSecureTextEntry(false);
    }
    message_->setText("");
    securePasswordField_->becomeFirstResponder();
}

bool DCPasswordVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// The order of the chain decides which message appears: "abc" breaks four of the rules, but only
// the length is reported. A password that passes leaves the message label as it was.
bool DCPasswordVC::checkPassword(const std::string& password) {
    const Classes c = classesOf(password);
    const char* broken = c.characters < 12 ? "Password needs to be at least 12 chars"
                         : !c.upper        ? "Password needs at least 1 upper case letter"
                         : !c.lower        ? "Passowrd needs at least 1 lower case letter"
                         : !c.digit        ? "Password needs at least 1 numeric digit"
                         : !c.special      ? "Need at least 1 of -/:;()$&@?![]{}#%*+=<>"
                                           : nullptr;
    if (broken) message_->setText(L(broken));
    return broken == nullptr;
}

// An empty field does nothing and costs no attempt. The entries made while setting a password
// return early too, so neither a weak password nor a mismatch changes the stored count.
void DCPasswordVC::goButtonPressed() {
    const std::string typed = securePasswordField_->text();
    if (typed.empty()) return;
    if (!SecureDB::secureDbExists()) {
        if (savedPassword.empty()) {
            // The field is emptied whether or not the rules are met, since the next entry is
            // either a new try or the confirmation. The copy in typed is what gets checked.
            securePasswordField_->setText("");
            if (!checkPassword(typed)) return;
            savedPassword = typed;
            caption_->setText(L("Confirm Password"));
            message_->setText("");
            return;
        }
        if (typed != savedPassword) {
            // Forgetting the first entry sends the next press back to the first step, so both
            // entries have to be made again.
            savedPassword.clear();
            caption_->setText(L("Set Master Password"));
            securePasswordField_->setText("");
            passwordFieldSubTitle_->setText("");
            message_->setText(L("Password does not match"));
            return;
        }
    }
    openStore(typed);
    // Must follow openStore, which has by now raised the count or set it to 0. This is what
    // carries failures over to the next start of the app.
    saveRetryAttempts();
}

// Serves both a confirmed new password and an existing one. On success the typed and the
// remembered password are cleared before the next screen is pushed.
void DCPasswordVC::openStore(const std::string& password) {
    if (!SecureDB::openDB(password)) {
        attemptFailed();
        return;
    }
    savedPassword.clear();
    securePasswordField_->setText("");
    securePasswordField_->resignFirstResponder();
    if (auto* nav = navigationController()) nav->pushViewController(ScreenCatalogue::open("InstitutionListVC"), true);
    attempts() = 0;
}

// With before at 0 the text says 4 of 5 remaining; with before at 3 it says 1 of 5. With before at
// 4 the sum reaches kMaxAttempts and the store is deleted.
void DCPasswordVC::attemptFailed() {
    const int before = attempts()++;
    securePasswordField_->setText("");
    if (before + 1 < kMaxAttempts) {
        passwordFieldSubTitle_->setText(remainingText(kMaxAttempts - 1 - before));
        message_->setText(L("Incorrect password"));
        return;
    }
    SecureDB::deleteSecureDb();
    ui::AlertView::make(L("Too many password attempts!"),
                        L("Your password database has been cleared. You will need to set up this up again"), nullptr,
                        L("OK"))
        ->show();
    // goButtonPressed tells setting from unlocking by whether the store exists, so the labels
    // switch over only after it has been deleted.
    showSettingMode();
    passwordFieldSubTitle_->setText(L("Your password cannot be recovered if lost"));
    // The caller saves the count right after this returns, so the file gets 0 and the new store
    // starts with the full number of attempts.
    attempts() = 0;
    message_->setText("");
}

void DCPasswordVC::showSettingMode() {
    savedPassword.clear();
    caption_->setText(L("Set Master Password"));
    securePasswordField_->setSecureTextEntry(false);
}

// Besides the button, viewDidLoad calls this when there is no store. The minimum length and the
// character classes listed here repeat checkPassword's rules and have to change with them.
void DCPasswordVC::infoButtonPressed() {
    ui::AlertView::make(
        L("Set Master Password"),
        L("To get started, you will need to set a master password for this part of the application.\n\nIt is "
          "paramount that you choose a very strong password for protecting your data, and memorize the password. You "
          "will be required to enter the password everytime you open this part of the app. This is the master "
          "password that protects all of your account access information (usernames and passwords).\n\nAll of your "
          "financial access information is stored entirely within your device in a secure database. This database "
          "is encryted using 256-bit AES encryption and protected by the key that only you know. The key is not "
          "stored on the device or anywhere else, and hence should you happen to forget the password, the only "
          "option is to reset the database, and set up this section again. Also, note that this database is not "
          "part of backup/restore, and not sync'ed when using Family Sync.\n\nFor the security of your data, the "
          "following are the minimum requirements for the master password:\n- minimum 12 characters in length\n- "
          "should have at least 1 upper case letter\n- should have at least 1 lower case letter\n- should have at "
          "least 1 numeric digit\n- should have at least 1 of the following special characters:\n  "
          "-/:;()$&@?![]{}#%*+=<>\n"),
        nullptr, L("OK"))
        ->show();
}
