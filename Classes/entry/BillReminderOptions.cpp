#include "Classes/entry/BillReminderOptions.h"

// The reminder screens and their rebuild come with the bill screens; until then nothing is scheduled.
void BillReminderOptions::doBillReminders() {}
