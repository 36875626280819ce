/*
 * Writes the ledger's reports for a date range as one text, either HTML or CSV. The constructor
 * turns the chosen dates into the SQLite dates that the queries compare with, and prepareReports
 * picks the accounts, payees or bills report, or else the Default report made of up to four
 * sections. The report methods first copy their query's rows into vectors, then look up names and
 * format amounts, and append to htmlReport_ or csvReport_ as html() says. The expense section also
 * handles the receipt photos, which are linked, zipped or kept as mail parts depending on the
 * choices.
 */
#include "Classes/ledger/exchange/ReportBuilder.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Expense.h"
#include "Classes/ledger/core/Income.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/SubCategory.h"
#include "Classes/ledger/core/Transfer.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/ZipWriter.h"
#include "Platform/foundation/DecimalText.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// ---- The document's pieces ----

constexpr const char* kPrintRules =
    "<style>@media print{    table { page-break-after:auto }    tr    { page-break-after:auto }    td    { "
    "page-break-after:auto }    thead { display:table-header-group }    tfoot { display:table-footer-group }}    "
    "</style>";
// htmlHead leaves this table open. The accounts, payees and bills reports put their blocks into
// its rows and close it with their last line.
constexpr const char* kOuterTable =
    "<table width=\"100%\" align=\"center\" style=\"color:black; margin: 1em 1em 1em 2em; background: white; "
    "border-collapse: collapse; margin:0; padding:1ex; border:0px solid #ddd; font-family:'Helvetica "
    "Neue',sans-serif,'Noto Color Emoji'; font-size: .7em;\">";
// SectionTables looks for the style attribute in this tag and in kExpenseTable to add its own
// rules there, so both must keep one.
constexpr const char* kSectionTable =
    "<table width=\"100%\" class=\"blue\" style=\"color:black; margin: 1em 1em 1em 2em; background: white; "
    "border-collapse: collapse; margin:0; padding:1ex; border:1px solid #ddd;\">";
constexpr const char* kExpenseTable =
    "<table width=\"100%\" class=\"blue\" style=\"color:black; margin: 1em 1em 1em 2em; background: white; "
    "border-collapse: collapse; margin:0; padding:1ex; border:0px solid #ddd;\">";
// The row constants only open a row, and the cell constants only open a cell. Whoever uses one
// appends the content and the closing tag.
constexpr const char* kHeadingRow =
    "<tr style=\"font-weight:500; font-size:1em; background-color:#f7f7f7; text-align:center;\">";
constexpr const char* kCaptionRow =
    "<tr style=\"text-align:left; color:#00A7D4; background-color:white; white-space:nowrap;\">";
constexpr const char* kDataRow =
    "<tr  style=\"background-color:white; font-family:'Helvetica Neue',sans-serif,'Noto Color Emoji'; margin:0; "
    "padding:1ex; "
    "border:1px solid #ddd;\">";
constexpr const char* kGreyDataRow =
    "<tr  style=\"background-color:#f7f7f7; font-family:'Helvetica Neue',sans-serif,'Noto Color Emoji'; margin:0; "
    "padding:1ex; "
    "border:1px solid #ddd;\">";
constexpr const char* kCategoryRow =
    "<tr class=\"odd\" style=\"background-color:#f7f7f7; font-family:'Helvetica Neue',sans-serif,'Noto Color Emoji'; "
    "margin:0; "
    "padding:1ex; border:1px solid #ddd;\">";
constexpr const char* kCell = "<td style=\"border:1px solid #ddd;\">";
constexpr const char* kAmountCell = "<td style=\"border:1px solid #ddd;\" align=right>";
constexpr const char* kWrapperOpen = "<tr align=\"center\"><td align=\"center\">";
// Undoes what a block of the accounts or payees report opened: the inner table, then the cell and
// row of kWrapperOpen. The extra row keeps a gap before the next block.
constexpr const char* kBlockEnd = "</table></td></tr><tr><td>&nbsp;</td></tr>\n";

constexpr const char* kReceiptsArchive = "Receipts.zip";
// The links in the expense rows spell this folder out as Receipts/, so a change here has to be
// made there too.
constexpr const char* kReceiptsFolder = "Receipts";

// Every text from the ledger has to pass through here before it goes into the HTML, because the
// row helper puts its cells in unchanged.
std::string esc(const std::string& text) { return fnd::HtmlEscape::text(text); }

// The caller has to end the document with the closing tags of table, body and html, as the outer
// table is still open when this returns.
std::string htmlHead(bool withPrintRules) {
    return std::string("<html><head><meta http-equiv=\"Content-type\" content=\"text/html;charset=UTF-8\">") +
           (withPrintRules ? kPrintRules : "") + "</head><body>" + kOuterTable;
}

// The Default report's body: the outer table's look on a block, as a table around the whole report
// would be laid out and printed as one.
constexpr const char* kDefaultBody =
    "<div style=\"color:black; background: white; margin:0; padding:1ex; font-family:'Helvetica Neue',sans-serif,'Noto "
    "Color Emoji'; "
    "font-size: .7em;\">";

// A section of the Default report as a run of tables with the same fixed column widths (percent of
// the page), at most kRowsPerTable rows each: the time Chromium takes to lay out and print one table
// grows faster than its rows, so a year's section as a single table takes minutes to print. The
// tables follow each other without a gap and read as one.
class SectionTables {
public:
    static constexpr int kRowsPerTable = 500;

    // Writes the opening tags at once and keeps a reference to `out`, so the string must outlive
    // this object. `before` goes inside the div ahead of the first table only. The widths are
    // percentages, one for each column, and the sections pass sets that add up to 100, such as 40,
    // 20, 20, 20.
    SectionTables(std::string& out, const std::string& before, const char* table, std::initializer_list<int> widths)
        : out_(out), open_(table) {
        // The 7 steps over the characters of style=" so that the new rules come first inside the
        // attribute. Fixed layout makes the browser keep to the widths below instead of the cell
        // contents, without which the columns of successive tables would not line up. The wrap
        // rule breaks long words that would otherwise run out of their column.
        open_.insert(open_.find("style=\"") + 7, "table-layout:fixed; overflow-wrap:anywhere; ");
        open_ += "<colgroup>";
        for (const int width : widths) open_ += "<col width=\"" + std::to_string(width) + "%\">";
        open_ += "</colgroup>";
        out_ += "<div>" + before + open_;
    }
    void add(const std::string& row) {
        // Titles, captions and category rows count as well. With 500 rows in the table, the next
        // one closes it and becomes the first row of a new table.
        if (rows_ >= kRowsPerTable) next();
        out_ += row;
        ++rows_;
    }
    // Ends the table here, unless it holds no row yet.
    void next() {
        if (rows_ == 0) return;
        // The div stays open across tables. Only the table ends, and the saved opening text starts
        // one with the same columns.
        out_ += "</table>\n" + open_;
        rows_ = 0;
    }
    // There is no destructor that does this, so a section has to call it once after its last row,
    // or its table and div stay open in the report.
    void close() { out_ += "</table></div>\n"; }

private:
    std::string& out_;
    // The table's opening tag with its column widths, kept to start each further table.
    std::string open_;
    // Rows in the current table, not in the section.
    int rows_ = 0;
};

// A row of column captions; `cellStyle` is the style of each caption cell.
std::string captionRow(const std::vector<std::string>& captions, const char* cellStyle = "border:1px solid #ddd;") {
    std::string row = kCaptionRow;
    // Callers pass the captions untranslated. They are looked up with L here and escaped
    // afterwards, so that a translation may hold any character.
    for (const auto& caption : captions) row += fnd::format("<td style=\"%@\">%@</td>", cellStyle, esc(L(caption)));
    return row + "</tr>\n";
}

// A data row of escaped texts; the cells whose index is in `rightAligned` carry align=right.
std::string dataRow(const std::vector<std::string>& cells, std::initializer_list<std::size_t> rightAligned,
                    const char* rowOpen = kDataRow) {
    std::string row = rowOpen;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Indexes count from 0, so {2} right-aligns the third cell. An index past the last cell
        // has no effect.
        const bool right = std::find(rightAligned.begin(), rightAligned.end(), i) != rightAligned.end();
        row += right ? kAmountCell : kCell;
        // The cell goes in as it is, since callers pass markup such as the receipt link or a line
        // break between two texts. They escape the ledger's texts themselves.
        row += cells[i];
        row += "</td>";
    }
    row += "</tr>\n";
    return row;
}

// `columns` has to equal the column count of the table the row goes into, 6 for expenses and 4 for
// the budget, or the name is not centred over the full width.
std::string categoryRow(const std::string& name, int columns) {
    return fnd::format("%@<td colspan=%d align=\"center\">%@</td></tr>\n", kCategoryRow, columns, esc(name));
}

std::string blockHeading(const std::string& text, int columns) {
    return fnd::format(
        "<tr><td class=\"h3\" colspan=%d style=\"font-weight:500; font-size:1em; background-color:#f7f7f7;\"><div "
        "align=\"center\">%@</div></td></tr>",
        columns, esc(text));
}

std::string moneyText(double amount) { return BVAppSettings::getPrintStringForAmount(amount); }

// Appends a CSV line: `first` as it stands, then each field in quotes.
void appendQuotedLine(std::string& out, const std::string& first, std::initializer_list<std::string_view> fields) {
    // The first field gets no quotes, so it must hold no comma, quote or line end. The callers
    // pass the row's date.
    out += first;
    for (const std::string_view field : fields) {
        out += ",\"";
        for (const char c : field) {
            // A quote inside a field is doubled, which is how CSV tells it from the closing one:
            // 5" pipe is written as "5"" pipe". Commas and line breaks need nothing more than the
            // surrounding quotes.
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += '\n';
}

// ---- Reading the ledger ----

// Holds the connection's own mutex (the one SQLite's serialized mode takes for each call) while a
// statement is stepped through.
class ConnectionLock {
public:
    // SQLite hands out no mutex when the connection is not in serialized mode, and then nothing is
    // locked. The connection's mutex is recursive, so the SQLite calls made by this thread in the
    // meantime can take it again.
    explicit ConnectionLock(sqlite3* handle) : mutex_(handle ? sqlite3_db_mutex(handle) : nullptr) {
        if (mutex_) sqlite3_mutex_enter(mutex_);
    }
    ~ConnectionLock() {
        if (mutex_) sqlite3_mutex_leave(mutex_);
    }
    // A copy would leave the mutex a second time on destruction.
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* mutex_;
};

// Runs the query and hands each row to `row`; a failure is logged and yields no rows. `row` only
// copies columns: anything that takes a lock of its own (settings, caches) waits until the
// statement is done, so that no two threads wait for each other's lock.
bool readReportRows(const std::string& sql, const std::function<void(const fnd::SqlStatement&)>& row,
                    const char* failure = "Error in select statement %@ [%@].\n") {
    sqlite3* handle = Utilities::theDateBase();
    // Declared before the statement, because locals are destroyed in reverse order: the statement
    // is gone before the mutex is released.
    ConnectionLock lock(handle);
    fnd::SqlStatement statement(handle, sql);
    while (statement.step()) row(statement);
    // The loop above ends on the last row and on an error alike, so the two are told apart here.
    // The report methods do not look at the result and go on with the rows they hold.
    if (statement.ok() && !statement.failed()) return true;
    // A format passed as `failure` has to take two texts, the query first and the error second.
    fnd::logf(failure, sql, statement.errorText());
    return false;
}

// Each call of these three runs a query of its own. The accounts, payees and bills reports use
// them row by row, while the sections of the Default report look names up through Names.
std::string single(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, ""); }
std::string accountName(int key) { return single(fnd::sql("SELECT name FROM Account WHERE key = %d;", key)); }
std::string payeeName(int key) { return single(fnd::sql("SELECT name FROM Payee WHERE key = %d;", key)); }

// The names a report's rows refer to, read once per report rather than once a row: `sql` answers
// (key, name); a key without a row, or whose name is NULL, has the name "".
class Names {
public:
    explicit Names(const std::string& sql) {
        readReportRows(sql, [&](const fnd::SqlStatement& s) {
            // Should a key come twice, the first name stays, as emplace does not overwrite.
            if (!s.isNull(0) && !s.isNull(1)) names_.emplace(s.columnInt(0), s.columnText(1));
        });
    }
    const std::string& operator()(int key) const {
        // Static, because the function returns a reference that has to stay valid after it
        // returns. A name that was found lives in the map instead, so a caller may hold that
        // reference only as long as this Names object exists.
        static const std::string none;
        const auto found = names_.find(key);
        return found == names_.end() ? none : found->second;
    }
    // The name of a key column that may be NULL.
    const std::string& of(const fnd::SqlStatement& s, int column) const {
        static const std::string none;
        return s.isNull(column) ? none : (*this)(s.columnInt(column));
    }

private:
    std::unordered_map<int, std::string> names_;
};

// Names expects the key in column 0 and the name in column 1. A query with the two swapped would
// still run but fill the map wrongly.
Names accountNames() { return Names("SELECT key, name FROM Account;"); }
Names deviceNames() { return Names("SELECT key, deviceName FROM DeviceInfo;"); }

// Groups rows by category: a row joins the last group when its category is that group's first.
template <typename Row>
std::vector<std::span<const Row>> groupedByCategory(const std::vector<Row>& rows) {
    // The spans point into `rows`, which must not grow or shrink while the groups are in use.
    std::vector<std::span<const Row>> groups;
    std::size_t first = 0;
    // The loop runs one step past the last row so that the final group is closed too. Categories
    // 3, 3, 5 give a group of two at i = 2 and a group of one at i = 3, while no rows give no
    // groups. Only neighbours are compared, so a category that appears in two separate runs gives
    // two groups, and the query's order matters.
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        if (i < rows.size() && rows[i].catKey == rows[first].catKey) continue;
        groups.emplace_back(rows.data() + first, i - first);
        first = i;
    }
    return groups;
}

// Relies on the order of the first 14 columns, which the expense section's query and the payees
// query share. A column added to either has to go behind them: the first reads its device from
// column 14, the second its bill key and currency from 14 to 16.
Expense expenseFrom(const fnd::SqlStatement& s) {
    Expense e;
    e.key = s.columnInt(0);
    e.date = s.columnText(1);
    e.catKey = s.columnInt(2);
    e.subCatKey = s.columnInt(3);
    e.catName = s.columnText(4);
    e.subCatName = s.columnText(5);
    e.amount = s.columnDouble(6);
    e.periods = s.columnInt(7);
    e.notes = s.columnText(8);
    e.isDetailEntry = s.columnText(9) == "Y";
    e.masterKey = s.columnInt(10);
    e.icon = s.columnText(11);
    e.payFrom = s.columnInt(12);
    e.payeeKey = s.columnInt(13);
    return e;
}

// The currency of a row, the home currency when it has none; its amount text, the home amount
// when it has none.
void currencyFrom(const fnd::SqlStatement& s, int currencyColumn, double amount, const std::string& home,
                  std::string& currency, std::string& currencyAmount) {
    currency = RecordRows::currency(s, currencyColumn, home);
    // The amount text is expected in the column right after the currency, so the two have to stay
    // together in the query.
    currencyAmount = s.isNull(currencyColumn + 1) ? fnd::format("%f", amount) : s.columnText(currencyColumn + 1);
}

// The photo is found by the expense's key alone: expense 42 has 42.jpg. The same file name is used
// for the link, the zip entry and the mail part.
std::string receiptPath(int expenseKey) {
    return fnd::Files::join(Utilities::theReceiptsDir(), fnd::format("%d.jpg", expenseKey));
}

// Places the photo into the web root's receipts folder: a hard link, or a copy where the link
// cannot be made, so that the report's link always finds it.
void publishReceipt(const std::string& source, const std::string& destination) {
    std::error_code error;
    // The overload with an error code is used so that a failure does not throw. A hard link cannot
    // cross file systems, for instance, and then the copy below takes its place.
    std::filesystem::create_hard_link(source, destination, error);
    if (!error) return;
    fnd::logf("Link failure (%d): %@ [%@]{%@", error.value(), error.message(), source, destination);
    fnd::Files::copy(source, destination);
}

}  // namespace

// Both dates are taken from choices_, not from the parameter, which has been moved from by then.
// Members are initialized in the order the class declares them, so choices_ has to be declared
// before start_ and end_.
ReportBuilder::ReportBuilder(ReportChoices choices)
    : choices_(std::move(choices)),
      start_(Utilities::getSQLiteDateFromMediumDate(choices_.reportStartDate)),
      end_(Utilities::getSQLiteDateFromMediumDate(choices_.reportEndDate)) {}

// Pads with leading blanks to ten characters, so that the amounts line up in a column. A text of
// 12.50 gets five blanks in front, and one of ten characters or more stays whole.
std::string ReportBuilder::csvAmount(double amount, int decimals) {
    const std::string plain = fnd::DecimalText::plain(amount, decimals);
    return plain.size() < 10 ? std::string(10 - plain.size(), ' ') + plain : plain;
}

// Uses the number of decimals from the settings. Amounts in an account's or a bill's own currency
// go through the other overload with that currency's decimals.
std::string ReportBuilder::csvAmount(double amount) { return csvAmount(amount, BVAppSettings::getcFormatDecimals()); }

// Quotes are put around any text, so an empty one becomes a pair of quotes. Quotes inside are
// doubled as in appendQuotedLine.
std::string ReportBuilder::csvQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ReportBuilder::csvField(const std::string& text) {
    // Only a text that would break the line apart gets quotes: Food stays as it is, while Food,
    // drink is quoted because of its comma.
    return text.find_first_of(",\"\r\n") == std::string::npos ? text : csvQuoted(text);
}

std::string ReportBuilder::rangeCaption() const {
    // Takes the dates as they were chosen, since start_ and end_ hold the form meant for SQL.
    return Utilities::getStartEndStringForStart(choices_.reportStartDate, choices_.reportEndDate);
}

void ReportBuilder::prepareReports() {
    // The three other reports clear and fill both texts themselves, so they return from here
    // before the Default report starts its own document.
    switch (choices_.reportType) {
        case 3:
            return prepareBillsReport();
        case 2:
            return preparePayeesReport();
        case 1:
            return prepareAcccountsReport();
        default:
            break;
    }
    csvReport_.clear();
    htmlReport_ = html() ? std::string(
                               "<html><head><meta http-equiv=\"Content-type\" "
                               "content=\"text/html;charset=UTF-8\">") +
                               kPrintRules + "</head><body>" + kDefaultBody
                         : std::string();
    // 0 writes all four sections in this order. 1 to 4 pick a single one: expenses, income, budget
    // or transfers.
    const int only = choices_.reportTranType;
    if (only == 0 || only == 1) prepareExpenseReports();
    if (only == 0 || only == 2) addIncomeData();
    if (only == 0 || only == 3) addBudgetData();
    if (only == 0 || only == 4) addTransferData();
    // The div opened by kDefaultBody is closed here, after the sections, since each of them only
    // appends its own block.
    if (html()) htmlReport_ += "</div>\n</body></html>";
}

// ---- "Default": expenses, income, budget against expenses, transfers ----

void ReportBuilder::prepareExpenseReports() {
    // Reads all rows before writing any, because the heading at the top already shows their total.
    // Total and attachments are reset first, so a second run does not add to those of the first.
    expenseTotal_ = 0;
    attachments_.clear();
    attachments2_.clear();
    std::vector<Expense> rows;
    std::vector<std::string> devices;  // the name of each row's device
    // Read ahead of the main query because the row callback looks names up in it. Building it
    // inside the callback would start another query while the first is being stepped through.
    const Names deviceNamed = deviceNames();
    // Both ends of the range are included. The join drops an expense whose category or subcategory
    // row does not exist. Sorting by the category's sequence number before the date is what brings
    // the rows of a category together for groupedByCategory.
    readReportRows(
        fnd::sql("SELECT Expense.key, date, Expense.catKey, subCatKey, C.name, S.name, Expense.amount, periods, "
                 "notes, isDetailEntry, masterKey, S.icon, Expense.payFrom, Expense.payeeKey, "
                 "Expense.deviceIdKey FROM Expense, SubCategory s, Category C WHERE isDetailEntry = 'Y' and date "
                 ">= date(%@) and date <= date(%@) and Expense.catKey = C.key and subCatKey = S.key order by "
                 "C.seqNum, date;",
                 start_, end_),
        [&](const fnd::SqlStatement& s) {
            rows.push_back(expenseFrom(s));
            // Pushed along with the row, so that the same index finds an expense and its device.
            devices.push_back(deviceNamed.of(s, 14));
        });
    const Names accountNamed = accountNames();
    const Names payeeNamed(fnd::sql(
        "SELECT key, name FROM Payee WHERE key IN (SELECT payeeKey FROM Expense WHERE isDetailEntry = 'Y' and date >= "
        "date(%@) and date <= date(%@));",
        start_, end_));
    for (const auto& e : rows) expenseTotal_ += e.amount;
    // Room for the section at once: a year's report is megabytes, and growing it step by step copies
    // it again and again.
    std::string& out = html() ? htmlReport_ : csvReport_;
    // 600 and 120 are estimates of the bytes in one row. A low guess costs only further copying,
    // as the string still grows when it has to.
    out.reserve(out.size() + rows.size() * (html() ? 600 : 120));

    // At most one of these two is on: with receipts included, Wi-Fi gives the zip and everything
    // else the mail parts.
    const bool zipOn = choices_.includeReceipts && choices_.wifi;
    const bool mailOn = choices_.includeReceipts && !choices_.wifi;
    // Over Wi-Fi the HTML links every photo there is; the receipts choice decides only the zip and
    // the mail parts.
    const bool linkOn = choices_.wifi && html();
    const std::string webRoot = Utilities::getWWWRoot();
    const std::string published = fnd::Files::join(webRoot, kReceiptsFolder);
    std::unique_ptr<ZipWriter> zip;
    if (zipOn) {
        // The old archive goes first, so that photos of an earlier report do not stay available
        // under this name if the new one cannot be written.
        fnd::Files::remove(fnd::Files::join(webRoot, kReceiptsArchive));
        zip = std::make_unique<ZipWriter>(fnd::Files::join(webRoot, kReceiptsArchive));
    }
    // Has to come before the loop, as publishReceipt places the photos into this folder.
    if (linkOn) fnd::Files::createDirectory(published);

    // Holds a value exactly when the report is HTML, so testing it means the same as asking
    // html().
    std::optional<SectionTables> tables;
    if (html()) {
        tables.emplace(htmlReport_, "", kExpenseTable, std::initializer_list<int>{14, 18, 12, 17, 17, 22});
        // The image has a relative address, which works only where the page is served with that
        // file beside it. Otherwise a text title takes its place.
        tables->add(fnd::format(
            "<tr><td colspan=6 style=\"font-weight:200; font-size:2.5em;\"><div align=\"center\">%@</div></td></tr>",
            choices_.wifi ? "<img src=\"logo.png\">" : "Brivane"));
        tables->add(
            "<tr style=\"background-color:white; text-align:center;\"><th colspan=6 style=\"font-weight:300; "
            "font-size:1.0em; color:#00A7D4;\">" +
            esc(L("Report")) + "<br></th></tr>\n");
        tables->add(fnd::format(
            "<tr style=\"font-weight:500; font-size:1em; background-color:white; text-align:center; border:1px "
            "solid #ddd;\"><td colspan=6>%@</td></tr>\n",
            esc(fnd::format("%@, %@, %@", L("Expenses"), rangeCaption(), moneyText(expenseTotal_)))));
        tables->add(captionRow({"Date", "Description", "Amount", "Account", "Payee", "Notes"}));
    } else {
        // The eight headings have to keep the order of the line written below, which is the date
        // followed by seven quoted fields.
        csvReport_ += fnd::format("%@,%@,%@,%@,%@,%@,%@,%@\n", L("Date"), L("Category"), L("SubCategory"),
                                  L("Expense Amount"), L("Account"), L("Payee"), L("Notes"), L("Device"));
    }

    // Counts across all groups, since `devices` has one entry for each row of the whole query.
    std::size_t row = 0;
    for (const auto& group : groupedByCategory(rows)) {
        if (tables) {
            // Each category starts a table of its own. For the first one this ends the table that
            // holds the title and the captions.
            tables->next();
            tables->add(categoryRow(group.front().catName, 6));
        }
        for (const Expense& e : group) {
            // The counter moves on here, ahead of the `continue` further down, so that an expense
            // without a photo does not shift the devices of those after it.
            const std::string& device = devices[row++];
            const std::string receipt = receiptPath(e.key);
            const std::string receiptName = fnd::format("%d.jpg", e.key);
            // The disk is asked only when a link, the zip or the mail needs the photo.
            const bool hasReceipt = (zipOn || mailOn || linkOn) && fnd::Files::exists(receipt);
            const std::string& account = accountNamed(e.payFrom);
            const std::string& payee = payeeNamed(e.payeeKey);
            if (html()) {
                // Escaped before the link is wrapped around it. Doing it afterwards would turn the
                // link's own markup into visible text.
                std::string amount = esc(moneyText(e.amount));
                if (linkOn && hasReceipt) {
                    amount = fnd::format("<a href=Receipts/%@>%@</a>", receiptName, amount);
                    publishReceipt(receipt, fnd::Files::join(published, receiptName));
                }
                tables->add(dataRow({e.date, esc(e.subCatName), amount, esc(account), esc(payee), esc(e.notes)}, {2}));
            } else {
                appendQuotedLine(csvReport_, e.date,
                                 {e.catName, e.subCatName, csvAmount(e.amount), account, payee, e.notes, device});
            }
            if (!hasReceipt) continue;
            if (mailOn) {
                // A photo that cannot be read is left out of both lists, which keeps their entries
                // in the same order: the first has the name and headers of a part, the second just
                // its bytes.
                if (auto bytes = fnd::Files::read(receipt)) {
                    attachments_.push_back({receiptName, "text/directory", {{"x-unix-mode", "0644"}}, *bytes});
                    attachments2_.push_back(*bytes);
                }
            }
            // A photo that fails is logged and the rest still go into the archive.
            if (zip && !zip->addFile(receiptName, receipt)) fnd::logf("%@ could not be archived", receiptName);
        }
    }
    // Closed only after the last photo. A failure is logged and does not hold up the report.
    if (zip && !zip->close()) fnd::Log::write("Close failed");
    if (tables) tables->close();
}

void ReportBuilder::addIncomeData() {
    // Works like the expense section without groups or photos: rows first, then the total for the
    // heading, then the output.
    incomeTotal_ = 0;
    std::vector<Income> rows;
    std::vector<std::string> devices;
    const Names deviceNamed = deviceNames();
    readReportRows(fnd::sql("SELECT date, name, amount, notes, addIncomeTo, key, deviceIdKey FROM Income WHERE date >= "
                            "date(%@)  and date <= date(%@) ORDER BY date;",
                            start_, end_),
                   [&](const fnd::SqlStatement& s) {
                       devices.push_back(deviceNamed.of(s, 6));
                       Income i;
                       i.date = s.columnText(0);
                       i.name = s.columnText(1);
                       i.amount = s.columnDouble(2);
                       i.notes = s.columnText(3);
                       i.addIncomeTo = s.columnInt(4);
                       i.key = s.columnInt(5);
                       rows.push_back(std::move(i));
                   });
    for (const auto& i : rows) incomeTotal_ += i.amount;
    std::optional<SectionTables> tables;
    if (html()) {
        // The line break in front sets the section apart from the one before it.
        tables.emplace(htmlReport_, "<br>", kSectionTable, std::initializer_list<int>{14, 25, 14, 20, 27});
        tables->add(kHeadingRow +
                    fnd::format("<td colspan=5>%@</td></tr>",
                                esc(fnd::format("%@, %@, %@", L("Income"), rangeCaption(), moneyText(incomeTotal_)))));
        tables->add(captionRow({"Date", "Description", "Amount", "Account", "Notes"}));
    } else {
        // The leading line end leaves an empty line between this section and the rows above it.
        csvReport_ += fnd::format("\n%@,%@,%@,%@,%@,%@\n", L("Date"), L("Description"), L("Income Amount"),
                                  L("Account"), L("Notes"), L("Device"));
    }
    const Names accountNamed = accountNames();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const Income& i = rows[row];
        const std::string& account = accountNamed(i.addIncomeTo);
        if (html()) {
            tables->add(dataRow({i.date, esc(i.name), esc(moneyText(i.amount)), esc(account), esc(i.notes)}, {2}));
            continue;
        }
        appendQuotedLine(csvReport_, i.date, {i.name, csvAmount(i.amount), account, i.notes, devices[row]});
    }
    if (tables) tables->close();
}

void ReportBuilder::addBudgetData() {
    std::vector<SubCategory> rows;
    // Starts from the subcategories, not from the expenses: the outer join keeps those without
    // spending in the range, and IFNULL gives them 0. The inner query adds up the detail entries
    // for each subcategory, so a subcategory comes out as one row.
    readReportRows(
        fnd::sql("SELECT S.key, S.catKey, C.name, S.name, IFNULL(Exp.monthlyExp,0.0), amount/forPeriod FROM "
                 "SubCategory S LEFT OUTER JOIN (select subCatKey, sum(amount) monthlyExp from Expense WHERE "
                 "isDetailEntry = 'Y' and date>=date(%@) and date<=date(%@) group by 1) Exp ON S.key = "
                 "Exp.subCatKey, Category C WHERE S.catKey = C.key ORDER BY C.seqNum, S.seqNum;",
                 start_, end_),
        [&](const fnd::SqlStatement& s) {
            SubCategory sub;
            sub.key = s.columnInt(0);
            sub.catKey = s.columnInt(1);
            sub.catName = s.columnText(2);
            sub.name = s.columnText(3);
            sub.curMonthExp = s.columnDouble(4);
            rows.push_back(std::move(sub));
        });
    // The budgets are read after the rows: the budget calculation takes its own lock before SQL.
    for (auto& sub : rows) sub.budgetAmount = BudgetCalc::getBudget(sub.key, start_, end_);
    std::optional<SectionTables> tables;
    if (html()) {
        tables.emplace(htmlReport_, "<br>", kSectionTable, std::initializer_list<int>{40, 20, 20, 20});
        tables->add(kHeadingRow +
                    fnd::format("<td colspan=4>%@</td></tr>",
                                esc(fnd::format("%@ vs. %@, %@", L("Budget"), L("Expenses"), rangeCaption()))));
        tables->add(captionRow({"Category", "Budget Amount", "Expense Amount", "Balance"}));
    } else {
        csvReport_ += fnd::format("\n%@,%@,%@,%@,%@\n", L("Category"), L("SubCategory"), L("Budget Amount"),
                                  L("Expense Amount"), L("Balance"));
    }
    for (const auto& group : groupedByCategory(rows)) {
        // Unlike the expenses, the categories run on in the same table until it is full.
        if (tables) tables->add(categoryRow(group.front().catName, 4));
        for (const SubCategory& sub : group) {
            // The balance is what the row shows: its budget less its expenses, each rounded as shown.
            const Money budget = Money::fromStored(sub.budgetAmount, ""),
                        spent = Money::fromStored(sub.curMonthExp, "");
            // With two decimals, 10.004 less 3.336 reads 10.00 less 3.34 and gives 6.66.
            // Subtracting the stored values first would give 6.668, shown as 6.67, which does not
            // fit the two figures beside it.
            const Money balance = budget - spent;
            if (tables)
                tables->add(
                    dataRow({esc(sub.name), esc(budget.shown()), esc(spent.shown()), esc(balance.shown())}, {1, 2, 3}));
            else
                csvReport_ += csvField(sub.catName) + "," + csvField(sub.name) + "," + csvAmount(budget.value()) + "," +
                              csvAmount(spent.value()) + "," + csvAmount(balance.value()) + "\n";
        }
    }
    if (tables) tables->close();
}

void ReportBuilder::addTransferData() {
    std::vector<Transfer> rows;
    std::vector<Money> arriving;
    std::vector<std::string> devices;
    const Names deviceNamed = deviceNames();
    // The receiving account's currency comes from a subquery and not a join, so a transfer stays
    // in the report even when that account no longer exists.
    readReportRows(
        fnd::sql("SELECT key, transferDate, fromAccount, toAccount, amount, notes, deviceIdKey, (SELECT currency FROM "
                 "Account A WHERE A.key = toAccount) FROM Transfer WHERE transferDate >= date(%@)  and transferDate "
                 "<= date(%@) ORDER BY transferDate;",
                 start_, end_),
        [&](const fnd::SqlStatement& s) {
            // `devices`, `arriving` and `rows` each get one entry for every row read, and the
            // output loop uses one index for all three.
            devices.push_back(deviceNamed.of(s, 6));
            Transfer t;
            t.key = s.columnInt(0);
            t.transferDate = s.columnText(1);
            t.fromAccount = s.columnInt(2);
            t.toAccount = s.columnInt(3);
            t.amount = s.columnDouble(4);
            t.notes = s.columnText(5);
            // What arrives is in the to account's currency.
            arriving.push_back(Money::fromStored(t.amount, s.columnText(7)));
            rows.push_back(std::move(t));
        });
    std::optional<SectionTables> tables;
    if (html()) {
        tables.emplace(htmlReport_, "<br>", kSectionTable, std::initializer_list<int>{14, 22, 22, 14, 28});
        tables->add(kHeadingRow + fnd::format("<td colspan=5>%@</td></tr>",
                                              esc(fnd::format("%@, %@", L("Transfers"), rangeCaption()))));
        tables->add(captionRow({"Date", "From", "To", "Amount", "Notes"}));
    } else {
        // A transfer's amount is what arrives, in its account's currency: the last column names it.
        csvReport_ += fnd::format("\n%@,%@,%@,%@,%@,%@,%@\n", L("Date"), L("From"), L("To"), L("Amount"), L("Notes"),
                                  L("Device"), L("Currency"));
    }
    const Names accountNamed = accountNames();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const Transfer& t = rows[row];
        const std::string& from = accountNamed(t.fromAccount);
        const std::string& to = accountNamed(t.toAccount);
        if (html()) {
            tables->add(dataRow({t.transferDate, esc(from), esc(to), esc(arriving[row].shown()), esc(t.notes)}, {2},
                                kGreyDataRow));
            continue;
        }
        // The amount is written with the decimals of the receiving account's currency, which also
        // fills the last field. The settings' decimals may not suit it.
        appendQuotedLine(
            csvReport_, t.transferDate,
            {from, to, csvAmount(t.amount, arriving[row].decimals()), t.notes, devices[row], arriving[row].currency()});
    }
    if (tables) tables->close();
}

// ---- "Accounts" ----

namespace {

struct AccountRow {
    int key = 0;
    std::string name, accountType, balanceDate, currency;
    // The balance as it stood on balanceDate, from which openingBalance counts backwards or
    // forwards.
    double balance = 0;
};

// Adds up an account's movements from `from`, included, up to `to`, excluded. `types` goes into
// the query unquoted as a piece of SQL, so only fixed lists belong here.
double sumOf(const char* types, int account, const std::string& from, const std::string& to) {
    return fnd::numberFromText(
        single(fnd::sql("SELECT sum(transAmount) FROM AccountTrans WHERE accountKey = %d and "
                        "transType in %@ and transDate >= date (%@) and transDate < date(%@);",
                        account, fnd::SqlFragment(types), from, to)));
}

// Gives the balance at the beginning of the day `start`, before any of that day's movements. The
// two lists hold transType codes, `in` those that raise the balance and `out` those that lower it.
// They have to agree with isFundsIn and isFundsOut, which drive the running balance in the report.
double openingBalance(const AccountRow& a, const std::string& start) {
    constexpr const char* in = "(2, 4, 8)";
    constexpr const char* out = "(1, 3, 7)";
    // The dates are texts of the form year, month, day, so comparing them as text puts them in
    // time order. Here the balance was set after the start and the movements in between are
    // undone. With 100 on the 10th, a start on the 1st, 30 received on the 5th and 20 spent on the
    // 7th, the opening balance is 100 - 30 + 20 = 90.
    if (a.balanceDate > start)
        return a.balance - sumOf(in, a.key, start, a.balanceDate) + sumOf(out, a.key, start, a.balanceDate);
    // The balance is older than the start, or of the same day, so the movements since are added
    // on: 100 on the 1st and 40 spent on the 5th give 60 for a start on the 10th. Movements on the
    // start day are left out, as the report lists them itself.
    return a.balance + sumOf(in, a.key, a.balanceDate, start) - sumOf(out, a.key, a.balanceDate, start);
}

// The description and the notes of an account movement.
std::pair<std::string, std::string> describe(const AccountTrans& t) {
    // What this key refers to depends on the type: a row of Expense, Income or Transfer, or, for
    // the two old transfer types, the other account directly.
    const int key = t.transKey;
    switch (t.transType) {
        case TransType::Expense: {
            const int subCat = fnd::intFromText(single(fnd::sql("SELECT subcatKey FROM Expense WHERE key = %d;", key)));
            const std::string subCatName =
                subCat < 1 ? std::string("Missing Category")
                           : single(fnd::sql("SELECT name from SubCategory WHERE key = %d;", subCat));
            const std::string notes = single(fnd::sql("SELECT notes FROM Expense WHERE key = %d;", key));
            const int payee = fnd::intFromText(single(fnd::sql("SELECT payeeKey FROM Expense WHERE key = %d;", key)));
            // Without a payee the subcategory is the description. With one, the payee takes that
            // place and the subcategory moves to the notes, but only if the expense has none of
            // its own.
            if (payee < 1) return {subCatName, notes};
            return {payeeName(payee), notes.empty() ? subCatName : notes};
        }
        case TransType::Income:
            return {single(fnd::sql("SELECT name from Income WHERE key = %d;", key)),
                    single(fnd::sql("SELECT notes FROM Income WHERE key = %d;", key))};
        case TransType::TransferOut: {
            const int to = fnd::intFromText(single(fnd::sql("SELECT toAccount FROM Transfer WHERE key = %d;", key)));
            return {L("Transfer out"), fnd::format("%@ %@", L("To"), accountName(to))};
        }
        case TransType::TransferIn: {
            const int from =
                fnd::intFromText(single(fnd::sql("SELECT fromAccount FROM Transfer WHERE key = %d;", key)));
            return {L("Transfer in"), fnd::format("%@ %@", L("From"), accountName(from))};
        }
        case TransType::OldTransferOut:
            return {L("Transfer out"), fnd::format("%@ %@", L("To"), accountName(key))};
        case TransType::OldTransferIn:
            return {L("Transfer in"), fnd::format("%@ %@", L("From"), accountName(key))};
        // Takes in SetBalance and any type not listed above.
        default:
            return {L("Set balance"), ""};
    }
}

// A type for which both this and isFundsIn say no, such as SetBalance, neither adds to nor takes
// from the running balance.
bool isFundsOut(TransType type) {
    return type == TransType::Expense || type == TransType::TransferOut || type == TransType::OldTransferOut;
}
bool isFundsIn(TransType type) {
    return type == TransType::Income || type == TransType::TransferIn || type == TransType::OldTransferIn;
}

}  // namespace

// Writes one block for each account: the opening balance, the movements with the balance after
// each, and the closing balance. An account without movements in the range still gets its block,
// with equal opening and closing balances.
void ReportBuilder::prepareAcccountsReport() {
    csvReport_.clear();
    htmlReport_ = html() ? htmlHead(false) : std::string();
    std::vector<AccountRow> accounts;
    readReportRows(
        "SELECT key, name, accountType, balance, balanceDate, currency FROM Account WHERE deleteOK = 'Y' ORDER BY "
        "accountType;",
        [&](const fnd::SqlStatement& s) {
            AccountRow a;
            a.key = s.columnInt(0);
            a.name = s.columnText(1);
            a.accountType = s.columnText(2);
            a.balance = s.columnDouble(3);
            a.balanceDate = s.columnText(4);
            a.currency = RecordRows::accountCurrencyOf(s.columnText(5));
            accounts.push_back(std::move(a));
        });
    for (const AccountRow& a : accounts) {
        // An accountKey of 0 stands for all accounts.
        if (choices_.accountKey != 0 && choices_.accountKey != a.key) continue;
        const double opening = openingBalance(a, start_);
        std::vector<AccountTrans> moves;
        // The end date is included. The order is part of the calculation, as each line's balance
        // builds on the line before, and timeStamp settles the order within a day.
        readReportRows(
            fnd::sql("SELECT key, accountKey, transType, transKey, transAmount, transDate, checked FROM "
                     "AccountTrans WHERE accountKey = %d and transDate >= date(%@) and transDate <= date(%@) "
                     "ORDER BY transDate, timeStamp;",
                     a.key, start_, end_),
            [&](const fnd::SqlStatement& s) {
                AccountTrans t;
                t.key = s.columnInt(0);
                t.accountKey = s.columnInt(1);
                t.transType = static_cast<TransType>(s.columnInt(2));
                t.transKey = s.columnInt(3);
                t.transAmount = s.columnDouble(4);
                t.transDate = s.columnText(5);
                t.checked = s.columnText(6) == "Y";
                moves.push_back(std::move(t));
            },
            "Error in account trans select statement %@ [%@].\n");
        const int decimals = BVAppSettings::getFractionDigitsForCurrency(a.currency);
        // Quoted because csvAmount pads with blanks, and with the decimals of this account's
        // currency.
        const auto csvMoney = [&](double amount) { return csvQuoted(csvAmount(amount, decimals)); };
        // Accounts keep their own currencies: every line names its account's in the last column.
        const std::string csvCurrency = "," + csvQuoted(a.currency) + "\n";
        const auto accountMoney = [&](double amount) {
            return esc(BVAppSettings::getPrintStringForAccountAmount(amount, a.currency));
        };
        if (html()) {
            htmlReport_ += std::string(kWrapperOpen) + kSectionTable + blockHeading(a.name, 4) +
                           fnd::format(
                               "<tr style=\"font-size: 0.7em; background-color:#f7f7f7; "
                               "text-align:center;\"><td colspan=4>%@</td></tr>\n",
                               esc(a.accountType));
            htmlReport_ += captionRow({"Date", "Description", "Amount", "Balance"});
            htmlReport_ += dataRow({start_, esc(L("Opening Balance")) + "<br>", "", accountMoney(opening)}, {2, 3});
        } else {
            csvReport_ += csvField(a.name) + "\n" + csvField(a.accountType) + "\n";
            csvReport_ += fnd::format("%@,%@,%@,%@,%@,%@\n", L("Date"), L("Description"), L("Amount"), L("Balance"),
                                      L("Notes"), L("Currency"));
            // The CSV repeats the opening balance in the amount column, while the HTML leaves that
            // cell empty. The closing line does the same.
            csvReport_ += start_ + "," + csvQuoted(L("Opening Balance")) + "," + csvMoney(opening) + "," +
                          csvMoney(opening) + ",\"\"" + csvCurrency;
        }
        double balance = opening;
        for (AccountTrans& t : moves) {
            // A set balance replaces the running one. From an opening of 90, receiving 30 gives
            // 120, spending 20 gives 100, and a balance set to 75 gives 75 whatever came before.
            if (t.transType == TransType::SetBalance) balance = t.transAmount;
            if (isFundsOut(t.transType)) balance -= t.transAmount;
            if (isFundsIn(t.transType)) balance += t.transAmount;
            t.newBalance = balance;
            const auto [description, notes] = describe(t);
            // Only the shown amount gets a minus sign for money going out. A set balance shows the
            // new balance as its amount.
            const double shown = isFundsOut(t.transType) ? -t.transAmount : t.transAmount;
            if (html())
                htmlReport_ += dataRow({t.transDate, esc(description) + "<br>" + esc(notes), accountMoney(shown),
                                        accountMoney(t.newBalance)},
                                       {2, 3});
            else
                csvReport_ += t.transDate + "," + csvQuoted(description) + ", " + csvMoney(shown) + ", " +
                              csvMoney(t.newBalance) + "," + csvQuoted(notes) + csvCurrency;
        }
        if (html()) {
            htmlReport_ += dataRow({end_, esc(L("Ending Balance")) + "<br>", "", accountMoney(balance)}, {2, 3});
            // Ends the account's block, while the outer table stays open for the next account and
            // is closed after the loop.
            htmlReport_ += kBlockEnd;
        } else {
            csvReport_ += end_ + "," + csvQuoted(L("Closing Balance")) + "," + csvMoney(balance) + "," +
                          csvMoney(balance) + ",\"\"" + csvCurrency + "\n\n";
        }
    }
    if (html())
        htmlReport_ += "</table></body></html>";
    else
        csvReport_ += "\n\n";
}

// ---- "Payee" ----

void ReportBuilder::preparePayeesReport() {
    // Reads the payees in order of name and runs one expense query for each, so every payee with
    // expenses in the range gets a block of its own.
    csvReport_.clear();
    htmlReport_ = html() ? htmlHead(false) : std::string();
    const std::string home = BVAppSettings::getNativeCurrency();
    std::vector<std::pair<int, std::string>> payees;
    readReportRows("SELECT key, name, accountNum, phoneNum, webURL, notes FROM Payee order by name;",
                   [&](const fnd::SqlStatement& s) { payees.emplace_back(s.columnInt(0), s.columnText(1)); });
    for (const auto& [key, name] : payees) {
        // A payeeKey of 0 stands for all payees.
        if (choices_.payeeKey != 0 && choices_.payeeKey != key) continue;
        std::vector<Expense> rows;
        readReportRows(
            fnd::sql("select Expense.key, date, Expense.catKey, subCatKey, C.name, S.name, Expense.amount, "
                     "periods, notes, isDetailEntry, masterKey, S.icon, Expense.payFrom, Expense.payeeKey, "
                     "Expense.billKey, Expense.currency, Expense.currencyAmount from Expense, SubCategory s, "
                     "Category C WHERE isDetailEntry = 'Y' and Expense.payeeKey = %d and Expense.catKey = C.key "
                     "and subCatKey = S.key and Expense.date >= date(%@) and Expense.date <= date(%@) ORDER BY "
                     "Expense.date;",
                     key, start_, end_),
            [&](const fnd::SqlStatement& s) {
                Expense e = expenseFrom(s);
                e.billKey = s.columnInt(14);
                // Column 15 is the currency and column 16 the amount in it.
                currencyFrom(s, 15, e.amount, home, e.currency, e.currencyAmount);
                rows.push_back(std::move(e));
            });
        // A payee without expenses in the range gets no heading either.
        if (rows.empty()) continue;
        if (html()) {
            htmlReport_ += std::string(kWrapperOpen) + kSectionTable + blockHeading(name, 5);
            htmlReport_ += captionRow({"Date", "Description", "Amount", "Notes", "Account"},
                                      "margin:0; padding:1ex; border:1px solid #ddd;");
        } else {
            csvReport_ += csvField(name) + "\n";
            csvReport_ += fnd::format("%@,%@,%@,%@,%@,%@\n", L("Date"), L("Category"), L("SubCategory"), L("Amount"),
                                      L("Notes"), L("Account"));
        }
        for (const Expense& e : rows) {
            const std::string account = accountName(e.payFrom);
            // The HTML shows the amount in the currency held in the row, while the CSV line writes
            // Expense.amount with the decimals from the settings.
            if (html())
                htmlReport_ += dataRow({e.date, esc(e.catName) + "<br>" + esc(e.subCatName),
                                        esc(Money::fromStoredTextOrZero(e.currencyAmount, e.currency).shown()),
                                        esc(e.notes), esc(account)},
                                       {2});
            else
                csvReport_ += e.date + "," + csvQuoted(e.catName) + "," + csvQuoted(e.subCatName) + "," +
                              csvQuoted(csvAmount(e.amount)) + "," + csvQuoted(e.notes) + "," + csvQuoted(account) +
                              "\n";
        }
        if (html())
            htmlReport_ += kBlockEnd;
        else
            csvReport_ += "\n\n";
    }
    if (html())
        htmlReport_ += "</table></body></html>";
    else
        csvReport_ += "\n\n";
}

// ---- "Bills" ----

void ReportBuilder::prepareBillsReport() {
    csvReport_.clear();
    htmlReport_ = html() ? htmlHead(false) : std::string();
    // For a chosen payee only bills of type 0 are taken. In the other types payeeKey holds an
    // account's key, so payee 5 would otherwise also bring in the bills of account 5.
    const std::string sql =
        choices_.payeeKey != 0
            ? fnd::sql(
                  "SELECT %@ FROM Bill B WHERE billType = 0 and payeeKey = %d and dueDate>=date(%@) and "
                  "dueDate <= date(%@) ORDER BY dueDate;",
                  fnd::SqlFragment(RecordRows::kBillColumns), choices_.payeeKey, start_, end_)
            : fnd::sql("SELECT %@ FROM Bill B WHERE dueDate>=date(%@)  and dueDate <= date(%@) ORDER BY dueDate;",
                       fnd::SqlFragment(RecordRows::kBillColumns), start_, end_);
    std::vector<Bill> bills;
    std::vector<Money> values;  // each bill as entered, in its own currency
    readReportRows(sql, [&](const fnd::SqlStatement& s) {
        bills.push_back(RecordRows::bill(s));
        values.push_back(BillValue::of(bills.back()));
    });
    // Runs after the statement is done, as each name takes a query of its own. The bill's type
    // decides whether the key is looked up among the accounts or the payees.
    for (Bill& b : bills) b.payeeName = b.billType != 0 ? accountName(b.payeeKey) : payeeName(b.payeeKey);

    if (html()) {
        htmlReport_ += std::string(kWrapperOpen) + kSectionTable + blockHeading(L("Bills"), 5);
        htmlReport_ += captionRow({"Due Date", "Bill Type", "Payee", "Amount", "Paid?"},
                                  "margin:0; padding:1ex; border:1px solid #ddd;");
    } else {
        csvReport_ += L("Bills") + "\n";
        csvReport_ += fnd::format("%@,%@,%@,%@,%@,%@\n", L("Due Date"), L("Bill Type"), L("Payee/Account"), L("Amount"),
                                  L("Paid?"), L("Currency"));
    }
    // Bills and values were filled together, so one index serves both. The amount is written with
    // the decimals of the bill's own currency, which the CSV names in its last column.
    for (std::size_t row = 0; row < bills.size(); ++row) {
        const Bill& b = bills[row];
        const Money& value = values[row];
        const std::string type = b.billType != 0 ? L("Transfer") : L("Expense");
        const std::string paid = b.paid ? L("Paid") : L("Unpaid");
        if (html())
            htmlReport_ += dataRow({b.dueDate, esc(type), esc(b.payeeName), esc(value.shown()), esc(paid)}, {3});
        else
            csvReport_ += b.dueDate + "," + csvQuoted(type) + "," + csvQuoted(b.payeeName) + "," +
                          csvQuoted(csvAmount(value.value(), value.decimals())) + "," + csvQuoted(paid) + "," +
                          csvQuoted(value.currency()) + "\n";
    }
    if (html())
        htmlReport_ += "</table></body></html>";
    else
        csvReport_ += "\n\n";
}
