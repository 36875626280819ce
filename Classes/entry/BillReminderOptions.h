#pragma once
// Bill reminders: the app badge and the local notifications of due bills.

class BillReminderOptions {
public:
    // Rebuilds the badge and the bill notifications from the Bill table and the reminder settings.
    static void doBillReminders();
};
