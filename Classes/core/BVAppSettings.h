#pragma once
// Typed reads and writes of the one-row Settings table and the money-format state.

class BVAppSettings {
public:
    static void initCurrency();
};
