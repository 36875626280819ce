#pragma once
// The ledger's side of bill reminders. After the Bill rows or the reminder settings changed it
// computes the home screen's bill totals again, sets the app badge to the number of unpaid bills
// that are overdue this month or due soon, and replaces the scheduled local notifications: one for
// each of the next fifteen days that has overdue or due-soon bills, at the reminder hour of that
// calendar day. It reaches the application through LedgerHooks.
//
// Settings read: showBillReminders and showBillBadge ('Y' on), billLookForward (a bill is due soon
// up to billLookForward + 1 days ahead) and billNotifyHour (hours after 06:00). Unreadable values
// count as off and 0.
class BillReminderSchedule {
public:
    // Main thread, after the write's transaction has committed (or inside the daily generation's).
    static void rebuild();

    struct DueCounts {
        int overdue = 0;  // unpaid, due this month before today
        int dueSoon = 0;  // unpaid, due from today within billLookForward + 1 days
        int total() const { return overdue + dueSoon; }
    };
    // What the badge counts, and the "Bills Due" alert tells.
    static DueCounts dueCounts();
};
