/*
 * Passes the reminder rebuild on to BillReminderSchedule and keeps no state.
 */
#include "Classes/entry/BillReminderOptions.h"

#include "Classes/core/BillReminderSchedule.h"

void BillReminderOptions::doBillReminders() { BillReminderSchedule::rebuild(); }
