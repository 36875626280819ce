#pragma once
// A small fixed ledger for the home screens' tests, written row by row with plain SQL: one
// category with one subcategory, and the expenses, income, bills, accounts and budgets a test adds.
// Every helper leaves the calculation caches empty, as a write would.
#include <string>
#include <vector>

namespace homeledger {

// Noon of that local day.
void setToday(int year, int month, int day);
void clearCaches();

int addSubCategory(const std::string& name = "Food");
void addExpense(int subCatKey, const std::string& date, double amount, bool detail = true);
void addIncome(const std::string& date, double amount);
void addBill(const std::string& dueDate, double amount, bool paid);
void addAccount(double balance, const std::string& balanceDate);
// The subcategory's current budget setting (cycle 0 monthly, 6 weekly ...).
void setBudget(int subCatKey, int cycle, const std::string& start, const std::string& end, const std::string& amount,
               const std::string& rollover = "0");
void setSettings(const std::string& assignments);

// One point of a trend chart page as the home screens fill it in.
struct ChartRow {
    std::string month;
    double budget, expense, income;
};
// The points a trend chart page was filled with, in their order.
std::vector<ChartRow> chartRows(const std::string& html);

}  // namespace homeledger
