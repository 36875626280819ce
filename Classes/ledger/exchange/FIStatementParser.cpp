/*
 * Turns the text of a bank file into FITrans rows, or into an error, and lists the lines it passed
 * over. processFileData() picks the OFX or the CSV reader by content and file name. Both readers
 * work in two passes: the first collects rows and notes their amounts in BankFileAmounts, the
 * second, takeAmounts(), runs once the whole file has been seen and completes or drops each row.
 * Row i and amount i must therefore stay in step until that second pass. Transactions without an
 * identifier get one derived from their fields.
 */
#include "Classes/ledger/exchange/FIStatementParser.h"

#include <openssl/evp.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Classes/ledger/exchange/BankFileAmounts.h"
#include "Classes/ledger/exchange/BankFileText.h"
#include "Classes/ledger/exchange/OFXTagSearch.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Log.h"

namespace {

constexpr const char* kNoTransactions = "No transactions found";
// Used when the account's own statement is empty while another statement of the file does hold
// transactions; when no statement holds any, the error is kNoTransactions.
constexpr const char* kAccountStatementEmpty = "The file's statement for this account holds no transactions.";
constexpr const char* kNoneReadable = "None of the file's transactions could be read.";
constexpr const char* kUnsupported = "This file is not an OFX, QFX or CSV statement; its format is not supported.";
constexpr const char* kNoLineEnds = "No end-of-lines in file";
constexpr const char* kNoSeparator = "Missing separator , or ;";
constexpr const char* kMissingColumns = "Missing required columns (Date, Description and Amount)";
// An amount such as 1,234 is the case meant: it is 1234 with a grouping comma and 1.234 with a
// decimal comma.
constexpr const char* kNoDecimalSign =
    "The file's amounts do not show whether it writes decimals with a point or with a comma; read either way, "
    "they would be a thousand times apart.";

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlankText(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmedText(std::string_view s) {
    while (!s.empty() && isBlankText(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlankText(s.back())) s.remove_suffix(1);
    return s;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is not itself replaced:
    // "&amp;amp;" becomes "&amp;", not "&".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string withoutAmpEntities(std::string text) { return replaceAll(std::move(text), "&amp;", "&"); }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::chrono::year_month_day> dateOf(int year, unsigned month, unsigned day) {
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // ok() turns down days the calendar lacks, such as 30 February. The year range keeps years to
    // four digits, so that yyyyMMdd() yields exactly eight characters.
    if (year < 1 || year > 9999 || !date.ok()) return std::nullopt;
    return date;
}

std::string yyyyMMdd(const std::chrono::year_month_day& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

// Identifiers for transactions that bring none of their own (CSV lines, OFX transactions without
// FITID): a name-based UUID (version 5) of the transaction's fields and of how often the same
// fields came before in the file. Importing a file again gives the same identifiers, so it adds
// nothing, while two equal transactions of one file stay two.
class TransactionIDs {
public:
    std::string next(std::initializer_list<std::string_view> fields) {
        // This seed, the separator and the order of the fields all go into the hash. Changing any
        // of them gives transactions already imported new identifiers, and importing their file
        // again would no longer recognise them.
        std::string name = "brivane bank transaction";
        for (std::string_view field : fields) (name += '\x1f') += field;
        // The count is looked up under the name before it is appended, so the first transaction
        // with these fields ends in 1 and the next equal one in 2. The counts live as long as this
        // object, so one object must serve a whole file.
        name += '\x1f' + std::to_string(++seen_[name]);
        return uuidOf(name);
    }

private:
    static std::string uuidOf(const std::string& name) {
        unsigned char digest[EVP_MAX_MD_SIZE] = {};
        unsigned int length = 0;
        // SHA-1 yields 20 bytes, of which the UUID takes the first 16. The two masks below
        // overwrite only the version and variant bits: a seventh byte of 0xAB becomes 0x5B.
        EVP_Digest(name.data(), name.size(), digest, &length, EVP_sha1(), nullptr);
        digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);  // version 5
        digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);  // RFC 4122 variant
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string text;
        for (int i = 0; i < 16; ++i) {
            // The dashes fall before bytes 4, 6, 8 and 10, which gives the usual groups of
            // 8-4-4-4-12 hex digits.
            if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
            text += kHex[digest[i] >> 4];
            text += kHex[digest[i] & 0x0F];
        }
        return text;
    }

    std::map<std::string, int> seen_;
};

FIStatement parseFailed(FIStatement statement, const char* error, int line = 0) {
    statement.ok = false;
    statement.error = error;
    statement.errorLine = line;
    // Only the rows go. The skipped lines, the other statements, the duplicate count and the
    // closing figures stay, so a caller can still report them beside the error.
    statement.rows.clear();
    return statement;
}

// The statement's rows, read but for their amounts, which wait for the file's decimal sign: the
// i-th row's amount is the i-th noted in `amounts`, on line lineOf(i) (asked in increasing i, only
// for the amounts refused). The rows whose amounts the sign reads take them as plain text and are
// classified by the hints; the others are passed over and named by their lines. `complete(row, i,
// value)` fills in what a row takes from its amount, in the file's order.
template <class LineOf, class Complete>
void takeAmounts(FIStatement& statement, BankFileAmounts& amounts, const FIHintMatcher& hints, LineOf lineOf,
                 Complete complete) {
    // The decimal sign is a property of the whole file, so this runs after the last amount was
    // noted and before the first one is asked for.
    amounts.decide();
    std::size_t taken = 0;
    for (std::size_t i = 0; i < statement.rows.size(); ++i) {
        BankFileAmounts::Outcome outcome = amounts.amount(i);
        if (!outcome.amount) {
            // The refused row is not copied forward, so a later row takes its place; i keeps
            // counting refused rows too, since it also indexes the amounts and their lines.
            statement.skipped.push_back({lineOf(i), outcome.refusal});
            continue;
        }
        FITrans& row = statement.rows[i];
        // This must come before classify(): for CSV it sets trnType, which the hint lookup
        // compares. It must also come before the amount's text is moved out only in the sense of
        // order kept here, as value is a plain number that the move leaves intact.
        complete(row, i, outcome.amount->value);
        row.trnAmount = std::move(outcome.amount->text);
        hints.classify(row, outcome.amount->value);
        // Rows are compacted in place. With row 1 of 0, 1 and 2 refused, row 2 moves to index 1
        // and the resize below cuts the list to two. The test avoids moving a row onto itself.
        if (taken != i) statement.rows[taken] = std::move(row);
        ++taken;
    }
    statement.rows.resize(taken);
    // Refused amounts were appended after the lines skipped in the first pass, so the list is put
    // back into the file's order; entries with the same line number keep their relative order.
    std::stable_sort(statement.skipped.begin(), statement.skipped.end(),
                     [](const FISkippedLine& a, const FISkippedLine& b) { return a.line < b.line; });
}

// Tells a CSV import that failed over its decimal sign from one whose lines were unusable for
// other reasons.
bool refusedForTheDecimalSign(const FISkippedLine& skipped) {
    return skipped.reason == FISkipReason::AmbiguousAmount || skipped.reason == FISkipReason::OtherDecimalSign;
}

// ---- OFX ----

// Line numbers of offsets met in increasing order ("\r\n", "\n" and a lone "\r" end a line).
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    int lineAt(std::size_t offset) {
        for (; at_ < offset && at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '\n' || (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) ++line_;
        }
        return line_;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

struct OFXTransaction {
    std::optional<std::string> type, posted, amount, fitid, sic, name, memo;

    static OFXTransaction read(std::string_view text, OFXRange range) {
        // The values come back by position, so the tag list and the moves below must keep the same
        // order as the members.
        auto values = OFXTagSearch::getElementValues(text, range,
                                                     {"TRNTYPE", "DTPOSTED", "TRNAMT", "FITID", "SIC", "NAME", "MEMO"});
        return {std::move(values[0]), std::move(values[1]), std::move(values[2]), std::move(values[3]),
                std::move(values[4]), std::move(values[5]), std::move(values[6])};
    }

    // Reports the first problem only, in the order type, date, amount. The amount is merely
    // checked for presence here; whether it reads as a number is settled in takeAmounts().
    std::optional<FISkipReason> problem() const {
        if (!type) return FISkipReason::MissingType;
        if (!posted || !FIStatementParser::isPostingDate(*posted)) return FISkipReason::UnreadableDate;
        if (!amount) return FISkipReason::UnreadableAmount;
        return std::nullopt;
    }

    // NAME, then MEMO after a space, as two words apart (either alone when the other is absent or
    // empty); "&amp;" read as "&" in each.
    std::string payee() const {
        const std::string first = withoutAmpEntities(name.value_or(""));
        const std::string second = withoutAmpEntities(memo.value_or(""));
        return first.empty() || second.empty() ? first + second : first + " " + second;
    }
};

// The closing figures: the card's closing aggregate of the whole text, and the available balance
// of the chosen statement (of the whole text when it names none).
FIClosingInfo readClosing(std::string_view text, OFXRange statement) {
    FIClosingInfo closing;
    if (const auto card = OFXTagSearch::getAggregate(text, OFXTagSearch::all(text), "CCCLOSING")) {
        if (const auto due = OFXTagSearch::getElementValue(text, *card, "DTPMTDUE")) {
            const std::string_view d = *due;
            // Only the first eight digits count: "20240315120000" gives "2024-03-15". An
            // unreadable date becomes an empty string rather than no value, which keeps "named but
            // unreadable" apart from "not named".
            closing.dueDate = FIStatementParser::isPostingDate(d)
                                  ? std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2)) + "-" +
                                        std::string(d.substr(6, 2))
                                  : "";
        }
        closing.minPayment = OFXTagSearch::getElementValue(text, *card, "MINPMTDUE");
        closing.creditLimit = OFXTagSearch::getElementValue(text, *card, "CREDITLIMIT");
    }
    auto available = OFXTagSearch::getAggregate(text, statement, "AVAILBAL");
    // Falls back to the first available balance anywhere in the text, which may stand outside the
    // chosen statement.
    if (!available) available = OFXTagSearch::getAggregate(text, OFXTagSearch::all(text), "AVAILBAL");
    if (available) closing.availCredit = OFXTagSearch::getElementValue(text, *available, "BALAMT");
    return closing;
}

// One bank or card statement of an OFX text: its account and its transaction list.
struct OFXStatement {
    OFXRange range;
    std::string accountId;
    std::optional<OFXRange> list;
    FIOtherStatement::Kind kind = FIOtherStatement::Kind::Bank;

    bool holdsTransactions(std::string_view text) const {
        return list && OFXTagSearch::getAggregate(text, *list, "STMTTRN").has_value();
    }

    int transactions(std::string_view text) const {
        if (!list) return 0;
        int count = 0;
        OFXRange rest = *list;
        while (const auto trn = OFXTagSearch::getAggregate(text, rest, "STMTTRN")) {
            // Moving the start past the aggregate just found makes the next search find the
            // following one; without it the loop would not end. The unchanged end keeps the search
            // inside this list.
            rest.begin = trn->end;
            ++count;
        }
        return count;
    }
};

std::vector<OFXStatement> statementsIn(std::string_view text) {
    using Kind = FIOtherStatement::Kind;
    struct Aggregate {
        const char* statement;
        const char* account;
        Kind kind;
    };
    std::vector<OFXStatement> statements;
    for (const Aggregate& a :
         {Aggregate{"STMTRS", "BANKACCTFROM", Kind::Bank}, Aggregate{"CCSTMTRS", "CCACCTFROM", Kind::Card}}) {
        OFXRange rest = OFXTagSearch::all(text);
        while (const auto range = OFXTagSearch::getAggregate(text, rest, a.statement)) {
            rest.begin = range->end;
            // The list is sought within this statement's own range, so a statement without one
            // gets no list instead of borrowing its neighbour's.
            OFXStatement statement{*range, "", OFXTagSearch::getAggregate(text, *range, "BANKTRANLIST"), a.kind};
            if (const auto account = OFXTagSearch::getAggregate(text, *range, a.account))
                statement.accountId = OFXTagSearch::getElementValue(text, *account, "ACCTID").value_or("");
            statements.push_back(std::move(statement));
        }
    }
    // Bank statements were collected before card statements; sorting by where they begin restores
    // the file's order, on which "first" in the functions below depends.
    std::sort(statements.begin(), statements.end(),
              [](const OFXStatement& a, const OFXStatement& b) { return a.range.begin < b.range.begin; });
    // This keeps the result from ever being empty, and processOFXData() relies on that when it
    // takes front().
    if (statements.empty()) {
        // A text without statement aggregates: its first transaction list stands for the statement.
        statements.push_back(
            {OFXTagSearch::all(text), "", OFXTagSearch::getAggregate(text, OFXTagSearch::all(text), "BANKTRANLIST")});
    }
    return statements;
}

// The account's own statement, when the text names the account.
const OFXStatement* ownStatement(const std::vector<OFXStatement>& statements, std::string_view accountId) {
    // Without this test an empty account number would match a statement that names no account,
    // whose accountId is empty as well.
    if (accountId.empty()) return nullptr;
    for (const OFXStatement& statement : statements)
        if (statement.accountId == accountId) return &statement;
    return nullptr;
}

const OFXStatement* firstHoldingTransactions(std::string_view text, const std::vector<OFXStatement>& statements) {
    for (const OFXStatement& statement : statements)
        if (statement.holdsTransactions(text)) return &statement;
    return nullptr;
}

// The statements passed over for `chosen` that hold transactions: none goes unmentioned.
std::vector<FIOtherStatement> othersThan(const OFXStatement* chosen, std::string_view text,
                                         const std::vector<OFXStatement>& statements) {
    std::vector<FIOtherStatement> others;
    for (const OFXStatement& statement : statements) {
        // The chosen statement is recognised by its address, so chosen must point into this same
        // vector and not at a copy.
        if (&statement == chosen) continue;
        if (const int count = statement.transactions(text); count > 0)
            others.push_back({statement.kind, statement.accountId, count});
    }
    return others;
}

bool looksLikeOFX(std::string_view text) {
    // The content decides, not the file name: an OFX element anywhere in the text is enough.
    return OFXTagSearch::getElementValue(text, OFXTagSearch::all(text), "OFX").has_value();
}

// ---- CSV ----

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    // Always yields at least one piece, and a trailing separator adds an empty one: "a,b," gives
    // "a", "b" and "". The pieces are views, so the text split must outlive them.
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(separator, at);
        pieces.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return pieces;
        at = next + separator.size();
    }
}

std::vector<std::string_view> csvLines(std::string_view text) {
    for (std::string_view lineEnd : {"\n", "\r"}) {
        // "\n" is tried first, so lines ending in "\r\n" keep their "\r" until cleanLine() drops
        // it. A lone "\r" serves only when the text has no "\n"; with neither, the result is empty
        // and the import fails.
        auto lines = split(text, lineEnd);
        if (lines.size() > 1) return lines;
    }
    return {};
}

// A line's text without its line end and the control characters a bank text loses.
std::string cleanLine(std::string_view line) {
    std::string out(line);
    // A "\r" goes as a control character, while tabs stay because isControlCharacter() spares
    // them.
    std::erase_if(out, [](char c) { return c == '\n' || BankFileText::isControlCharacter(c); });
    return out;
}

std::string withoutBlanks(std::string_view cell) {
    std::string out;
    for (char c : cell)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// The date pattern of a header cell such as "Date(dd.mm.yyyy)", written for the date reader
// (mm/dd/yyyy becomes MM/dd/yyyy).
std::optional<std::string> datePatternIn(const std::string& cell) {
    static constexpr int32_t kRegexTimeLimit = 100;  // steps of the regex engine, in units of 10,000
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(cell);
    icu::RegexMatcher matcher(icu::UnicodeString(R"([D|d][A|a][T|t][E|e]\((.*)\))"), input, 0, status);
    // The pattern runs on text from the file, so the limit bounds the time a long header cell can
    // take. Reaching it sets a failure status, which is why status is tested again after find().
    matcher.setTimeLimit(kRegexTimeLimit, status);
    if (U_FAILURE(status) || !matcher.find(status) || U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString pattern = matcher.group(1, status);
    if (U_FAILURE(status)) return std::nullopt;
    // The date reader takes "M" for months and "m" for minutes, so "Date(dd.mm.yyyy)" has to give
    // "dd.MM.yyyy".
    pattern.findAndReplace("m", "M").findAndReplace("Y", "y").findAndReplace("D", "d");
    std::string out;
    return pattern.toUTF8String(out);
}

struct CsvColumns {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t date = kNone, amount = kNone, description = kNone;
    std::optional<std::string> datePattern;

    static CsvColumns read(const std::vector<std::string_view>& header) {
        CsvColumns columns;
        for (std::size_t i = 0; i < header.size(); ++i) {
            // Blanks go before the comparison, so " Amount " and "Date (dd.mm.yyyy)" are
            // recognised too.
            const std::string cell = withoutBlanks(header[i]);
            if (sameIgnoringCase(cell, "Date")) {
                columns.date = i;
                columns.datePattern.reset();  // a plain Date column wins over one with a pattern
            } else if (sameIgnoringCase(cell, "Amount")) {
                columns.amount = i;
            } else if (sameIgnoringCase(cell, "Description")) {
                columns.description = i;
            } else if (columns.date == kNone) {
                // A patterned column is looked for only while no date column is known, so the
                // first one wins among several. A cell that does not match leaves datePattern
                // empty, as it was.
                if ((columns.datePattern = datePatternIn(cell))) {
                    columns.date = i;
                    fnd::logf("Date format: %@", *columns.datePattern);
                }
            }
        }
        return columns;
    }

    bool complete() const { return date != kNone && amount != kNone && description != kNone; }
    // Meaningful only after complete() returned true, because kNone plus 1 wraps round to 0. With
    // the columns at 0, 1 and 2 it gives 3.
    std::size_t cellsNeeded() const { return std::max({date, amount, description}) + 1; }
};

// Reads a CSV date cell as yyyyMMdd: as it stands, or through the header's pattern. Dates are
// read and written in GMT so that no zone's daylight-saving gap can move them.
class CsvDateReader {
public:
    explicit CsvDateReader(const std::optional<std::string>& pattern) {
        // Without a pattern no formatter is made, and read() then expects the cell to begin with
        // yyyyMMdd.
        if (!pattern) return;
        formatter_.emplace("");
        formatter_->setPattern(*pattern);
        formatter_->setTimeZoneGMT();
    }

    std::optional<std::string> read(std::string_view cell) const {
        const std::string_view text = trimmedText(cell);
        if (!formatter_) {
            if (!FIStatementParser::isPostingDate(text)) return std::nullopt;
            // Whatever follows the eight digits, such as a time, is dropped, so both ways of
            // reading return the same form.
            return std::string(text.substr(0, 8));
        }
        const auto date = formatter_->date(std::string(text));
        constexpr double kTenThousandYears = 3.2e11;
        // The bound, roughly ten thousand years in seconds, is tested before the cast to an
        // integer, where a huge value would be undefined. Written as a negated "less than", it
        // also turns away NaN.
        if (!date || !(std::abs(date->secondsSince1970) < kTenThousandYears)) return std::nullopt;
        using namespace std::chrono;
        // Both steps round down, so half a second before 1970 falls on 31 December 1969;
        // truncating would move it to 1 January.
        const year_month_day day{
            floor<days>(sys_seconds{seconds{static_cast<long long>(std::floor(date->secondsSince1970))}})};
        const auto valid =
            dateOf(static_cast<int>(day.year()), static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
        return valid ? std::optional(yyyyMMdd(*valid)) : std::nullopt;
    }

private:
    std::optional<fnd::DateFormatter> formatter_;
};

// The cells up to the last one that is not blank.
std::size_t cellsInUse(const std::vector<std::string_view>& cells) {
    // Exports often pad lines with trailing separators; "a,b,," counts as two cells, so such
    // padding does not make a line too wide.
    std::size_t used = cells.size();
    while (used > 0 && trimmedText(cells[used - 1]).empty()) --used;
    return used;
}

bool hasCsvName(std::string_view fileName) {
    return fileName.size() >= 4 && sameIgnoringCase(fileName.substr(fileName.size() - 4), ".csv");
}

// A first line that begins as a QIF file ("!Type:Bank"), a SWIFT/MT940 statement (":20:",
// "{1:") or an XML document (a camt statement) does.
bool looksLikeOtherFormat(std::string_view text) {
    text = trimmedText(text);
    return !text.empty() && (text[0] == '!' || text[0] == ':' || text[0] == '{' || text[0] == '<');
}

bool isBlankLine(std::string_view line, char separator) {
    // An empty line passes as well, which covers the piece that split() leaves after the file's
    // last line end.
    return std::all_of(line.begin(), line.end(), [&](char c) { return c == separator || isBlankText(c); });
}

}  // namespace

FIStatement FIStatementParser::processOFXData(std::string_view text, int accountKey, int accountDecimals,
                                              const FIHintMatcher& hints, std::string_view accountId) {
    FIStatement statement;
    const std::vector<OFXStatement> statements = statementsIn(text);
    const OFXStatement* own = ownStatement(statements, accountId);
    const OFXStatement* withTransactions = firstHoldingTransactions(text, statements);
    // The account's own statement is taken even when it is empty, so that another account's
    // transactions are not imported in its place. Only when no statement carries the account
    // number does the first one with transactions stand in.
    const OFXStatement* chosen = own ? own : withTransactions;
    // Filled in before the first return, so that a failed parse names the passed-over statements
    // as well.
    statement.otherStatements = othersThan(chosen, text, statements);
    if (!chosen || !chosen->holdsTransactions(text)) {
        // The closing figures are read on this path too, since a statement without transactions
        // can still carry a new balance or due date.
        statement.closing = readClosing(text, (chosen ? *chosen : statements.front()).range);
        return parseFailed(std::move(statement), withTransactions ? kAccountStatementEmpty : kNoTransactions);
    }

    LineCounter lines(text);
    TransactionIDs generatedIDs;
    std::set<std::string> fitids;
    BankFileAmounts amounts(accountDecimals, true);
    std::vector<std::size_t> rowOffsets;  // where each row's transaction begins
    OFXRange rest = *chosen->list;
    while (const auto range = OFXTagSearch::getAggregate(text, rest, "STMTTRN")) {
        rest.begin = range->end;
        const OFXTransaction trn = OFXTransaction::read(text, *range);
        if (const auto problem = trn.problem()) {
            // Aggregates are met in the order of the text, which is the increasing order that
            // LineCounter needs.
            statement.skipped.push_back({lines.lineAt(range->begin), *problem});
            continue;
        }
        FITrans row;
        row.accountKey = accountKey;
        row.trnType = *trn.type;
        row.datePosted = *trn.posted;
        row.sic = trn.sic.value_or("");
        row.name = trn.payee();
        // An identifier made here comes from the amount as the bank wrote it, as it always has.
        row.fiTID = trn.fitid && !trn.fitid->empty()
                        ? *trn.fitid
                        : generatedIDs.next({"OFX", row.trnType, row.datePosted, *trn.amount, row.name});
        // The check comes before the amount is noted, so a repeated transaction leaves no amount
        // behind that would shift the later ones against their rows.
        if (!fitids.insert(row.fiTID).second) {
            ++statement.duplicates;
            continue;
        }
        // These three additions belong together: index i must name the same transaction in
        // amounts, rowOffsets and rows.
        amounts.add(*trn.amount);
        rowOffsets.push_back(range->begin);
        statement.rows.push_back(std::move(row));
    }
    // A second counter is needed because the first has already moved past these offsets and cannot
    // go back.
    LineCounter amountLines(text);
    takeAmounts(
        statement, amounts, hints, [&](std::size_t i) { return amountLines.lineAt(rowOffsets[i]); },
        [](FITrans&, std::size_t, double) {});
    statement.closing = readClosing(text, chosen->range);
    // The chosen statement did hold transactions, so an empty list means that none of them got
    // through, and the skipped lines say why.
    if (statement.rows.empty()) return parseFailed(std::move(statement), kNoneReadable);
    statement.ok = true;
    return statement;
}

FIStatement FIStatementParser::processCSVData(std::string_view text, int accountKey, int accountDecimals,
                                              const FIHintMatcher& hints) {
    FIStatement statement;
    const std::vector<std::string_view> lines = csvLines(text);
    if (lines.empty()) return parseFailed(std::move(statement), kNoLineEnds);
    const std::string header = cleanLine(lines[0]);
    // A comma anywhere in the header wins over a semicolon, and the choice then holds for the
    // whole file.
    const char separator = header.find(',') != std::string::npos   ? ','
                           : header.find(';') != std::string::npos ? ';'
                                                                   : '\0';
    if (!separator) return parseFailed(std::move(statement), kNoSeparator, 1);
    const std::string_view separatorText(&separator, 1);
    const std::vector<std::string_view> headerCells = split(header, separatorText);
    const CsvColumns columns = CsvColumns::read(headerCells);
    if (!columns.complete()) return parseFailed(std::move(statement), kMissingColumns, 1);
    // The width is that of the header without its trailing blank cells; lines are measured the
    // same way below.
    const std::size_t headerWidth = std::max(cellsInUse(headerCells), columns.cellsNeeded());

    const CsvDateReader dates(columns.datePattern);
    BankFileAmounts amounts(accountDecimals, false);
    std::vector<int> amountLines;
    std::vector<std::string> sentAmounts;  // the amount cells as the file writes them
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i + 1);
        const std::string line = cleanLine(lines[i]);
        const std::vector<std::string_view> cells = split(line, separatorText);
        if (cells.size() < columns.cellsNeeded()) {
            // Short lines made up of blanks and separators are dropped without a mention; a short
            // line with any other content is reported.
            if (!isBlankLine(line, separator)) statement.skipped.push_back({lineNumber, FISkipReason::TooFewCells});
            continue;
        }
        // Cells are cut at every separator, so under a three-column header a description like
        // "Coffee, large" makes four cells. Such a line is refused, as its amount may no longer
        // stand in the amount column.
        if (cellsInUse(cells) > headerWidth) {
            statement.skipped.push_back({lineNumber, FISkipReason::TooManyCells});
            continue;
        }
        const auto date = dates.read(cells[columns.date]);
        if (!date) {
            statement.skipped.push_back({lineNumber, FISkipReason::UnreadableDate});
            continue;
        }
        const std::string_view amountText = cells[columns.amount];
        FITrans row;
        row.accountKey = accountKey;
        row.datePosted = *date;
        row.name = withoutAmpEntities(std::string(cells[columns.description]));
        amounts.add(amountText);
        amountLines.push_back(lineNumber);
        // Kept as an own string because amountText points into line, which ends with this turn of
        // the loop.
        sentAmounts.emplace_back(amountText);
        statement.rows.push_back(std::move(row));
    }
    // Identifiers are handed out in the second pass and only to rows whose amount was read, so
    // refused lines do not take part in the counting of equal transactions.
    TransactionIDs ids;
    takeAmounts(
        statement, amounts, hints, [&](std::size_t i) { return amountLines[i]; },
        [&](FITrans& row, std::size_t i, double amount) {
            // CSV lines carry no type, so the sign supplies it: 12.50 gives CREDIT, while -12.50
            // and 0 give DEBIT.
            row.trnType = amount > 0 ? "CREDIT" : "DEBIT";
            // Made from the amount cell as the file writes it, as it always has been.
            row.fiTID = ids.next({"CSV", row.datePosted, sentAmounts[i], row.name});
        });
    // No rows is a failure only when a decimal sign was the obstacle. A file with just a header,
    // or with lines skipped for other reasons, still returns ok with an empty list.
    if (statement.rows.empty()) {
        const auto refused = std::find_if(statement.skipped.begin(), statement.skipped.end(), refusedForTheDecimalSign);
        // Moving the statement hands over the vector's storage, so the iterator still refers to
        // the same element even if that argument is initialised first.
        if (refused != statement.skipped.end()) return parseFailed(std::move(statement), kNoDecimalSign, refused->line);
    }
    statement.ok = true;
    return statement;
}

FIStatementParser::FileKind FIStatementParser::kindOf(std::string_view text, std::string_view fileName) {
    // OFX content is accepted under any file name, whereas CSV has no mark of its own and needs
    // the .csv ending as well as a first character that does not suggest another format.
    if (looksLikeOFX(text)) return FileKind::OFX;
    if (!hasCsvName(fileName)) return FileKind::Unsupported;
    return looksLikeOtherFormat(text) ? FileKind::Unsupported : FileKind::CSV;
}

FIStatement FIStatementParser::processFileData(std::string_view text, std::string_view fileName, int accountKey,
                                               int accountDecimals, const FIHintMatcher& hints,
                                               std::string_view accountId) {
    switch (kindOf(text, fileName)) {
        case FileKind::OFX:
            return processOFXData(text, accountKey, accountDecimals, hints, accountId);
        case FileKind::CSV:
            return processCSVData(text, accountKey, accountDecimals, hints);
        case FileKind::Unsupported:
            break;
    }
    return parseFailed(FIStatement{}, kUnsupported);
}

bool FIStatementParser::isPostingDate(std::string_view text) {
    // Eight leading digits are required and the rest is ignored, so "20240315120000" passes. The
    // size test must come first, as the range below reads eight characters.
    if (text.size() < 8 || !std::all_of(text.begin(), text.begin() + 8, isAsciiDigit)) return false;
    auto number = [&](std::size_t from, std::size_t length) {
        int value = 0;
        for (char c : text.substr(from, length)) value = value * 10 + (c - '0');
        return value;
    };
    // The digits must also form a calendar date: "20240230" has eight of them but is refused by
    // dateOf().
    return dateOf(number(0, 4), static_cast<unsigned>(number(4, 2)), static_cast<unsigned>(number(6, 2))).has_value();
}
