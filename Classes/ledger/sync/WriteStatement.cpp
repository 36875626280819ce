/*
 * Lends prepared SQLite statements out of one process-wide map keyed by their text, so a repeated
 * text is parsed once per connection. Construction finds or prepares the entry, marks it in use
 * and binds the values; destruction resets it and clears the mark. The first failure on the way is
 * held in error_, and from then on step() and run() refuse without reaching SQLite. Callers can
 * therefore construct, run and ask for the error once at the end.
 */
#include "Classes/ledger/sync/WriteStatement.h"

#include <sqlcipher/sqlite3.h>

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"

namespace {

// A WriteStatement points at the inUse flag and at the map's key text. Both stay put when the
// unordered_map grows, since rehashing does not move its elements.
struct KeptStatement {
    std::unique_ptr<fnd::SqlStatement> statement;
    bool inUse = false;
};

// Looks a text up without a copy of it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Cache {
    sqlite3* connection = nullptr;  // the connection the kept statements were prepared on
    std::unordered_map<std::string, KeptStatement, TextHash, std::equal_to<>> statements;
};

Cache& cache() {
    static Cache c;
    return c;
}

// An entry in use must survive, because a live WriteStatement still points into it.
void forgetUnused(Cache& c) {
    std::erase_if(c.statements, [](const auto& entry) { return !entry.second.inUse; });
}

// The value a statement built with "%f" would store: the real rounded to six decimals.
double asWrittenWithSixDecimals(double value) {
    // The longest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters. As an example of the rounding, 0.1234567 is stored as 0.123457.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (written.ec != std::errc()) return value;
    double stored = value;
    std::from_chars(text, written.ptr, stored);
    return stored;
}

}  // namespace

WriteStatement::WriteStatement(Kept, std::string_view sql) {
    sqlite3* handle = Utilities::theDateBase();
    Cache& c = cache();
    if (c.connection != handle) {
        forgetUnused(c);
        c.connection = handle;
    }
    auto entry = c.statements.find(sql);
    const bool added = entry == c.statements.end();
    if (added) entry = c.statements.emplace(std::string(sql), KeptStatement{}).first;
    KeptStatement& kept = entry->second;
    if (added || !kept.statement->ok()) kept.statement = std::make_unique<fnd::SqlStatement>(handle, entry->first);
    // Sharing the statement would rebind and restart the one an outer caller may still be stepping
    // through. The separate one is never put in the map and ends with this object.
    if (kept.inUse) {
        ownSql_ = entry->first;
        own_ = std::make_unique<fnd::SqlStatement>(handle, ownSql_);
        statement_ = own_.get();
    } else {
        // The kept entry stays while it is in use: its text serves as ours.
        sql_ = &entry->first;
        kept.inUse = true;
        inUse_ = &kept.inUse;
        statement_ = kept.statement.get();
    }
    if (!statement_->ok()) fail(statement_->errorText());
}

WriteStatement::WriteStatement(std::string_view sql, const std::vector<std::string>& texts)
    : WriteStatement(Kept{}, sql) {
    if (!checkParameterCount(static_cast<int>(texts.size()))) return;
    for (std::size_t i = 0; i < texts.size(); ++i) bindText(static_cast<int>(i) + 1, texts[i]);
}

WriteStatement::~WriteStatement() {
    if (!own_ && statement_ && statement_->get()) {
        // Without the reset, a query left after its first row would keep its read open. A reset
        // alone keeps the bound values, so they are cleared separately.
        statement_->reset();
        sqlite3_clear_bindings(statement_->get());
    }
    if (inUse_) *inUse_ = false;
}

void WriteStatement::fail(const std::string& why) {
    if (error_.empty()) error_ = why.empty() ? "failed" : why;
}

bool WriteStatement::checkParameterCount(int count) {
    if (!statement_->ok()) return false;
    // SQLite reads an unbound parameter as NULL, so two values for three parameters would
    // otherwise run and store a NULL unnoticed.
    const int wanted = sqlite3_bind_parameter_count(statement_->get());
    if (wanted == count) return true;
    fail(fnd::format("%d values for %d parameters", count, wanted));
    return false;
}

void WriteStatement::bindInteger(int index, std::int64_t value) {
    if (!statement_->bind(index, value)) fail(statement_->errorText());
}

void WriteStatement::bindReal(int index, double value) {
    const bool bound =
        std::isfinite(value) ? statement_->bind(index, asWrittenWithSixDecimals(value)) : statement_->bindNull(index);
    if (!bound) fail(statement_->errorText());
}

void WriteStatement::bindText(int index, std::string_view text) {
    if (!statement_->bind(index, text)) fail(statement_->errorText());
}

void WriteStatement::bindNumber(int index, std::string_view text) {
    const char* end = text.data() + text.size();
    // "12" binds as an integer and "12.50" as a real. "1e3" stops the integer read at the "e" and
    // falls through to bind 1000.0, as does a whole number too large for 64 bits. Empty text or
    // trailing characters fail.
    if (text.find('.') == std::string_view::npos) {
        std::int64_t integer = 0;
        const auto read = std::from_chars(text.data(), end, integer);
        if (read.ec == std::errc() && read.ptr == end) return bindInteger(index, integer);
    }
    double real = 0;
    const auto read = std::from_chars(text.data(), end, real);
    if (read.ec != std::errc() || read.ptr != end) return fail("not a number: " + std::string(text));
    if (!statement_->bind(index, real)) fail(statement_->errorText());
}

void WriteStatement::bindNull(int index) {
    if (!statement_->bindNull(index)) fail(statement_->errorText());
}

bool WriteStatement::ok() const { return error_.empty() && statement_->ok() && !statement_->failed(); }

bool WriteStatement::step() { return error_.empty() && statement_->step(); }

bool WriteStatement::run() {
    if (!error_.empty()) return false;
    return statement_->execute();
}

bool WriteStatement::runOrLog(const char* message) {
    if (run()) return true;
    fnd::logf("%@: %@ [%@].\n", message, sql(), errorText());
    return false;
}

bool WriteStatement::failed() const { return !error_.empty() || statement_->failed(); }

std::string WriteStatement::errorText() const { return error_.empty() ? statement_->errorText() : error_; }

void WriteStatement::forgetAll() {
    Cache& c = cache();
    forgetUnused(c);
    // With no connection recorded, the next statement adopts the current handle, even if a new
    // connection has the old one's address.
    c.connection = nullptr;
}

std::size_t WriteStatement::keptCount() { return cache().statements.size(); }
