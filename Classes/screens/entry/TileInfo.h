#pragma once
// The mark of one calendar day: the ring its tile shows.
#include "Classes/screens/entry/ZelDate.h"

struct TileInfo {
    enum Ring { None = 0, Red = 1, Blue = 2, Green = 3 };
    int tileRingColor = None;
    ZelDate date;
};
