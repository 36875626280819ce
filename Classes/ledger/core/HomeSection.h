#pragma once
// The part of the home screen whose data changed, handed to iBrivaneAppDelegate::updateSection.

enum HomeSection : int {
    HomeSectionAll = 0,
    HomeSectionExpenses = 1,
    HomeSectionBills = 2,
    HomeSectionIncome = 3,
    HomeSectionBudget = 4,
    HomeSectionAccounts = 5,
    HomeSectionGroup = 7,  // the device left its sync group
};
