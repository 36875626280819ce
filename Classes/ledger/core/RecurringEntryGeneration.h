#pragma once
// The generation of due recurring entries and the budget roll-over, run inside the caller's one
// transaction (the daily generation's). Each answers whether it generated or closed anything.
//
// The four recurring generators take the definitions this device created whose generate-now flag
// is off and whose next date has come and lies on or before their end date (if any). A definition
// owes one entry for each date of its schedule from its next date up to today or its end date,
// whichever comes first, also when the end date passed while the app was closed; each occurrence is
// written as the entry's ordinary add and the definition's ordinary update (so that, in a group,
// both reach the other devices), together or not at all, and a definition stops at the first
// occurrence that fails, so that no failing write can loop or add entries without end. Dates come
// from RecurringSchedule, which keeps the schedule on its day of the month.
//
// A recurring bill is different in one way: when its next date comes it adds the bill of the
// following occurrence, one period ahead, and moves its next date onto that bill's due date. Its
// bills carry the definition's key, and a bill already there for the definition and the due date
// is not added again; a bill that would fall after the definition's end date is not added.
//
// The budget roll-over (on the group's primary device, or a device in no group) closes every budget
// period that ended before today: it records the period in the history when anything was
// budgeted, spent or carried into it, and opens the next period with the rollover it carries.
//
// In a group, a text a definition copies into its entries (an income's name and notes, a
// transfer's name, a bill's notes) that one change cannot carry is shortened to fit, at a character,
// in the definition and its entries alike: generation never stops at a text.
//
// Main thread only; every write joins the caller's transaction.
class RecurringEntryGeneration {
public:
    static bool generateRecurringIncomes();
    static bool generateRecurringTransfers();
    static bool generateRecurringExpenses();
    static bool generateRecurringBills();
    static bool generateBudgetHistory();

    // After the generation's transaction was stored: tells the person once, through LedgerHooks,
    // when texts were shortened; after one that was undone, forgets them.
    static void tellOfShortenedTexts();
    static void forgetShortenedTexts();

    // "SELECT inAGroup FROM SyncInfo;" is "Y".
    static bool isInAGroup();
    // This device is marked primary in DeviceInfo.
    static bool amIPrimary();
};
