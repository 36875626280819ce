#include "Classes/ledger/core/RowKeys.h"

#include <algorithm>
#include <functional>
#include <map>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// Counts the rows of one table whose keys lie in a span (low, high]: the span holds a free key when
// it holds fewer rows than keys. A count reads only the keys in its span, in the order of the key.
class KeySpans {
public:
    explicit KeySpans(std::string_view table)
        : count_(Utilities::theDateBase(), fnd::sql("SELECT count(*) FROM %@ WHERE key > ? AND key <= ?;",
                                                    fnd::SqlFragment(std::string(table)))) {}

    bool holdsFreeKey(long long low, long long high) {
        count_.reset();
        count_.bind(1, low);
        count_.bind(2, high);
        if (!count_.step()) {
            failed_ = true;
            return false;
        }
        return count_.columnInt64(0) < high - low;
    }
    bool failed() const { return failed_ || count_.failed(); }
    const std::string& errorText() const { return count_.errorText(); }

private:
    fnd::SqlStatement count_;
    bool failed_ = false;
};

// The smallest free key in (floor, kLargest]: spans doubling from the floor up until one holds a
// free key, then that span halved down to the key. The keys read are those from the floor to the
// first free key, about three times over, and never the rest of the table.
std::optional<int> smallestFreeAbove(KeySpans& spans, long long floor) {
    long long low = floor;  // every key in (floor, low] is held
    long long high = floor;
    for (long long span = 1; !spans.failed(); span *= 2) {
        if (low == RowKeys::kLargest) return std::nullopt;
        high = std::min(low + span, static_cast<long long>(RowKeys::kLargest));
        if (spans.holdsFreeKey(low, high)) break;
        low = high;
    }
    while (high - low > 1 && !spans.failed()) {
        const long long middle = low + (high - low) / 2;
        if (spans.holdsFreeKey(low, middle))
            high = middle;
        else
            low = middle;
    }
    if (spans.failed()) return std::nullopt;
    return static_cast<int>(high);
}

std::optional<int> smallestFreeKey(std::string_view table, int floor) {
    KeySpans spans(table);
    auto key = smallestFreeAbove(spans, floor);
    if (!key && floor > 0 && !spans.failed()) key = smallestFreeAbove(spans, 0);
    if (spans.failed())
        fnd::logf("Couldn't find a free key in %@ [%@].", table, spans.errorText());
    else if (!key)
        fnd::logf("Couldn't add to %@: every key is taken.", table);
    return key;
}

}  // namespace

// Each text is made once: writes ask for it with every new row.
const std::string& RowKeys::ordinaryKeyQuery(std::string_view table) {
    static std::map<std::string, std::string, std::less<>> queries;
    auto known = queries.find(table);
    if (known == queries.end())
        known = queries
                    .emplace(std::string(table), fnd::sql("SELECT max(ifnull(max(key), 0), ?, ifnull((SELECT key FROM "
                                                          "KeyHighWater WHERE tbl = %@), 0)) + 1 FROM %@;",
                                                          std::string(table), fnd::SqlFragment(std::string(table))))
                    .first;
    return known->second;
}

std::optional<int> RowKeys::keyAfter(std::string_view table, long long ordinaryKey, int floor) {
    if (isKey(ordinaryKey)) return static_cast<int>(ordinaryKey);
    return smallestFreeKey(table, floor);
}

std::optional<int> RowKeys::next(std::string_view table, int floor) {
    fnd::SqlStatement ordinary(Utilities::theDateBase(), ordinaryKeyQuery(table));
    ordinary.bind(1, floor);
    if (!ordinary.step()) {
        fnd::logf("Couldn't find a new key in %@ [%@].", table, ordinary.errorText());
        return std::nullopt;
    }
    return keyAfter(table, ordinary.columnInt64(0), floor);
}
