#pragma once
// Typed reads and writes of the one-row Settings table and the process-wide money-format state:
// the home currency, its formatter, the printf formats of amounts and the "numbers" display of the
// Gulf currencies. Text handed to a setter is plain text; it is quoted here.
#include <string>
#include <utility>

#include "Platform/foundation/NumberFormatter.h"

class BVAppSettings {
public:
    // ---- Money-format state ----
    // Rebuilds the state from Settings (locale, currency, showAmountInNumbers).
    static void initCurrency();
    static std::string getNativeCurrency();
    static fnd::NumberFormatter getCurrencyStyle();
    static std::string getCurrencySymbol();
    static int getCurrencyFractionalDigits();
    // "%.0f", "%.1f", "%.2f" or "%.3f": amounts as text and in SQL (always the C locale).
    static std::string getcFormat();
    // The same with the code in front: "%@ %.2f".
    static std::string getCurrencyFormat();
    // The decimals of getcFormat: home amounts are kept and shown with them.
    static int getcFormatDecimals();
    // "0", "0.0", "0.00" or "0.000".
    static std::string getcFormatInitialValue();
    // The locale the state was built from (Settings.locale).
    static std::string getLocale();

    // A home-currency amount as display text.
    static std::string getPrintStringForAmount(double amount);
    // An amount given as text, shown in the currency `currency`.
    static std::string getPrintStringForAmount(const std::string& amount, const std::string& currency);
    static std::string getPrintStringForAmountInCurrency(const std::string& amount, const std::string& currency) {
        return getPrintStringForAmount(amount, currency);
    }
    // The decimals an amount in `currency` is kept and shown with (the home currency's for "").
    static int getFractionDigitsForCurrency(const std::string& currency);
    // An account amount in the account's currency ("" is the home currency), with that currency's decimals.
    static std::string getPrintStringForAccountAmount(double amount, const std::string& currency);
    static std::string getPrintStringForAccountAmountInCurrency(double amount, const std::string& currency) {
        return getPrintStringForAccountAmount(amount, currency);
    }
    // Two account amounts in one currency, formatted one after the other (a register row's amount and
    // balance): each as getPrintStringForAccountAmount writes it.
    static std::pair<std::string, std::string> getPrintStringsForAccountAmounts(double first, double second,
                                                                                const std::string& currency);

    // ---- Settings columns (setters answer whether the write was stored) ----
    static std::string getEmail();
    static bool updateEmail(const std::string& email);
    static bool getPasswordOnOff();
    static bool setPasswordOnOff(bool on);
    static std::string getPassword();
    static bool setPassword(const std::string& password);
    static std::string getPasswordEmail();
    static bool setPasswordEmail(const std::string& email);
    static double getInitialBudget();
    static bool updateBudget(double budget);
    static int getImageResolution();
    static bool setImageResolution(int resolution);
    static int getDeleteExpenseAfter();
    static bool setDeleteExpenseAfter(int months);
    static int getDeleteReceiptAfter();
    static bool setDeleteReceiptAfter(int months);
    static int getDebugFlag();
    static bool setDebugFlag(int flag);
    static int getScreenMajor();
    static bool setScreenMajor(int screen);
    // screenMinor packs one 4-bit choice per section 0 to 6.
    static int getScreenMinorforSection(int section);
    static bool setScreenMinor(int value, int section);
    static int getMonthlyCycleStart();
    static bool setMonthlyCycleStart(int day);

    // In memory only; false at launch.
    static bool doColorChange();
    static void setColorChange(bool change);
};
