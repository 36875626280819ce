#pragma once
// The ledger's side of bill reminders: rebuilding the badge and the local notifications of due
// bills after the Bill rows or the reminder settings changed. The reminder screens reach it through
// BillReminderOptions::doBillReminders.
class BillReminderSchedule {
public:
    // Schedules nothing yet: the bill screens and their notifications come later.
    static void rebuild();
};
