/*
 * The currency setup has an empty body and changes no state.
 */
#include "Classes/core/BVAppSettings.h"

void BVAppSettings::initCurrency() {}
