#pragma once
// The key of a new row: within 1..2^31-1, the keys every device takes, and never a key a row of its
// table holds or held here. Ordinarily it is the largest key the table holds or held (KeyHighWater,
// which RowCapture keeps) plus one, or the floor plus one when the floor (KeyFloors) lies above it. When that passes
// the top (a ledger put in place of this one may hold the top key), it is the smallest free key above the floor, else
// the smallest free key of all. Main thread only, on the ledger's connection.
#include <optional>
#include <string>
#include <string_view>

class RowKeys {
public:
    static constexpr int kLargest = 2147483647;

    static constexpr bool isKey(long long number) { return number >= 1 && number <= kLargest; }

    // The key for a new row of the table, with `floor` within 0..kLargest; nullopt when every key
    // is taken or a look-up failed (logged).
    static std::optional<int> next(std::string_view table, int floor = 0);

    // The same in two steps, for a caller that keeps its statements prepared: the look-up of the
    // ordinary key (its one parameter is the floor), then the key its answer leads to.
    static const std::string& ordinaryKeyQuery(std::string_view table);
    static std::optional<int> keyAfter(std::string_view table, long long ordinaryKey, int floor);
};
