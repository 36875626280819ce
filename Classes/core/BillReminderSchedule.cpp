/*
 * The rebuild has an empty body and touches no notification.
 */
#include "Classes/core/BillReminderSchedule.h"

void BillReminderSchedule::rebuild() {}
