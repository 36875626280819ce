// Bank statements from file to ledger, beside the bare limit of the same rows in the same run.
//
//   parse:  an OFX statement of 10,000 and 100,000 transactions read into review rows;
//   whole:  the whole import of a month's statement once the account's payees were reviewed before:
//           the statement parsed with the account's hints (every row arrives ready), stored (each
//           row checked for an earlier import), listed for review as the review list reads it, and
//           processed (FITransProcessor: an expense or income through the replicated writes, all in
//           one batch, the rows marked processed);
//   bare:   the same statement parsed, then the same FITrans, Expense/Income and AccountTrans rows
//           inserted through prepared statements in one transaction, on a plain connection to a
//           copy of the ledger (BareLedger.h);
//   review: the first statement of an account without hints: one review saved per payee (the row,
//           its hint and the similar rows marked ready, as the review form does, each save its own
//           transaction), the cost a person meets once per payee.
//
// Times are this thread's processor time (the machine may be shared; every step runs on this
// thread). "x_bare" is the whole import's time over that of the bare import of the same statement,
// run beside it in every iteration outside the timing, so that both meet the machine alike.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "BareLedger.h"
#include "BareRatio.h"
#include "BenchDocuments.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BankAmount.h"
#include "Classes/ledger/exchange/FIHintMatcher.h"
#include "Classes/ledger/exchange/FIStatementParser.h"
#include "Classes/ledger/exchange/FIStatementStore.h"
#include "Classes/ledger/exchange/FITransProcessor.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

constexpr int kPayees = 50;
constexpr int kIncomePayees = 5;  // the last payees pay in
const std::string kTimeStamp = "2026-12-13 12:00:00";

std::string payeeName(int payee) { return fnd::format("PAYEE %02d STORE #%04d CITY", payee, 1000 + payee); }
bool paysIn(int payee) { return payee >= kPayees - kIncomePayees; }

// An OFX 1.02 bank statement of `rows` transactions over the year before the clock's day.
std::string statementText(int rows) {
    std::string text =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
        "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS>"
        "<CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20261213<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\r\n"
        "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD\r\n"
        "<BANKACCTFROM><BANKID>5472369148<ACCTID>1452687<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
        "<BANKTRANLIST><DTSTART>20251201<DTEND>20261213\r\n";
    text.reserve(text.size() + static_cast<std::size_t>(rows) * 170);
    for (int i = 0; i < rows; ++i) {
        const int payee = i % kPayees;
        const double amount = 1 + (i % 997) / 4.0;
        text += fnd::format(
            "<STMTTRN>\r\n<TRNTYPE>%@\r\n<DTPOSTED>2026%02d%02d120000.000[-5:EST]\r\n<TRNAMT>%@%.2f\r\n"
            "<FITID>%010d\r\n<NAME>%@\r\n<MEMO>Card 1234\r\n</STMTTRN>\r\n",
            paysIn(payee) ? "CREDIT" : "DEBIT", 1 + i % 12, 1 + i % 28, paysIn(payee) ? "" : "-", amount, i,
            payeeName(payee));
    }
    text +=
        "</BANKTRANLIST>\r\n<LEDGERBAL><BALAMT>1000.00<DTASOF>20261213</LEDGERBAL>\r\n"
        "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    return text;
}

// One fresh ledger per process: the account the statements belong to and a subcategory.
struct Device {
    BenchDocuments documents;
    int account = 0, newAccount = 0, catKey = 0, subCatKey = 0;
    std::string currency;
    std::map<int, std::string> statements;

    Device() {
        currency = BVAppSettings::getNativeCurrency();
        account = AccountSync::addAccount("Checking", "Bank", "", currency, 1000, "2025-01-01", true);
        newAccount = AccountSync::addAccount("New", "Bank", "", currency, 0, "2025-01-01", true);
        subCatKey = std::stoi(Utilities::getSingleValueFromSql("SELECT min(key) FROM SubCategory;", "bench"));
        catKey = std::stoi(Utilities::getSingleValueFromSql(
            fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey), "bench"));
        // The reviews of an earlier month: one hint per payee.
        for (int payee = 0; payee < kPayees; ++payee) {
            Utilities::runSql(
                fnd::sql("INSERT INTO FIHints (accountKey, trnType, name, processAs, catKey, subCatKey, payeeKey, "
                         "account2Key) VALUES (%d, %@, %@, %d, %d, %d, 0, 0);",
                         account, paysIn(payee) ? "CREDIT" : "DEBIT", payeeName(payee) + "Card 1234",
                         paysIn(payee) ? 1 : 0, paysIn(payee) ? 0 : catKey, paysIn(payee) ? 0 : subCatKey),
                "bench");
        }
    }
    const std::string& statement(int rows) {
        auto found = statements.find(rows);
        if (found == statements.end()) found = statements.emplace(rows, statementText(rows)).first;
        return found->second;
    }
    static void forgetImports() {
        Utilities::runSql(
            "DELETE FROM FITrans; DELETE FROM Expense; DELETE FROM Income; DELETE FROM AccountTrans; "
            "DELETE FROM FIHints WHERE accountKey = (SELECT max(key) FROM Account);",
            "bench");
    }
    static bool allStored(int rows) {
        const int incomes = rows / kPayees * kIncomePayees;
        return Utilities::getSingleValueFromSql("SELECT count(*) FROM FITrans WHERE processState = 'P';", "") ==
                   std::to_string(rows) &&
               Utilities::getSingleValueFromSql("SELECT count(*) FROM Expense;", "") ==
                   std::to_string(rows - incomes) &&
               Utilities::getSingleValueFromSql("SELECT count(*) FROM Income;", "") == std::to_string(incomes) &&
               Utilities::getSingleValueFromSql("SELECT count(*) FROM AccountTrans;", "") == std::to_string(rows);
    }
};

Device& deviceOnce() {
    static Device device;
    return device;
}

double secondsSince(double start) { return bench::cpuSeconds() - start; }

// The review form's save for the first waiting row of each payee: the row, the hint, and the
// waiting rows of the same type whose names begin alike.
void reviewEachPayee(const Device& device, int account) {
    for (int payee = 0; payee < kPayees; ++payee) {
        const std::string name = payeeName(payee) + "Card 1234";
        const std::string type = paysIn(payee) ? "CREDIT" : "DEBIT";
        const int processAs = paysIn(payee) ? 1 : 0;
        const int cat = paysIn(payee) ? 0 : device.catKey, sub = paysIn(payee) ? 0 : device.subCatKey;
        WriteTransaction tx;
        const long long key =
            tx.queryIntWith("SELECT key FROM FITrans WHERE accountKey = ? and processState = 'U' and name = ? LIMIT 1;",
                            "bench", account, name);
        tx.execWith(
            "UPDATE FITrans SET processState = 'R', processAs = ?, catKey = ?, subCatKey = ?, payeeKey = 0, "
            "account2Key = 0 WHERE key = ?;",
            "bench", processAs, cat, sub, key);
        tx.execWith(
            "INSERT INTO FIHints (accountKey, trnType, name, processAs, catKey, subCatKey, payeeKey, account2Key) "
            "VALUES(?, ?, ?, ?, ?, ?, 0, 0);",
            "bench", account, type, name, processAs, cat, sub);
        const std::string pattern =
            FIHintMatcher::likePattern(FIHintMatcher::namePrefix(name, FIStatementStore::matchLength()));
        tx.execWith(
            "UPDATE FITrans SET processState = 'R', processAs = ?, catKey = ?, subCatKey = ?, payeeKey = 0, "
            "account2Key = 0 WHERE accountKey = ? and processState = 'U' and trnType = ? and name LIKE ? ESCAPE '\\';",
            "bench", processAs, cat, sub, account, type, pattern);
        tx.commit();
    }
}

// The rows the review list shows, as it reads them.
std::vector<FITransaction> listedRows(int account) {
    std::vector<FITransaction> rows;
    fnd::SqlStatement query(Utilities::theDateBase(),
                            "SELECT key, trnType, name, datePosted, trnAmount FROM FITrans WHERE accountKey = ? and "
                            "processState != 'P' ORDER BY datePosted DESC;");
    query.bind(1, account);
    while (query.step())
        rows.push_back(
            {query.columnInt(0), query.columnText(1), query.columnText(2), query.columnText(3), query.columnText(4)});
    return rows;
}

void BM_ParseStatement(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Device& device = deviceOnce();
    const std::string& text = device.statement(rows);
    const FIHintMatcher hints = FIStatementStore::hintsFor(device.account);
    for (auto _ : state) {
        const FIStatement statement = FIStatementParser::processOFXData(text, device.account, 2, hints);
        if (statement.rows.size() != static_cast<std::size_t>(rows)) state.SkipWithError("rows were lost");
        benchmark::DoNotOptimize(statement.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseStatement)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bare ledger without the rows of earlier imports.
void forgetBareImports() {
    bench::bareLedger().run("DELETE FROM FITrans; DELETE FROM Expense; DELETE FROM Income; DELETE FROM AccountTrans;");
}

bool allBareRowsStored(int rows) {
    const bench::BareLedger& bare = bench::bareLedger();
    return bare.number("SELECT count(*) FROM FITrans;") == rows &&
           bare.number("SELECT count(*) FROM Expense;") + bare.number("SELECT count(*) FROM Income;") == rows &&
           bare.number("SELECT count(*) FROM AccountTrans;") == rows;
}

// The bare limit: the parse, then every row bound into prepared INSERTs in one transaction, on a
// plain connection to a copy of the ledger (BareLedger.h). Returns its processor seconds.
double bareImport(const Device& device, const std::string& text) {
    const double start = bench::cpuSeconds();
    const FIStatement statement = FIStatementParser::processOFXData(text, device.account, 2);
    const bench::BareLedger& bare = bench::bareLedger();
    sqlite3* db = bare.handle();
    bare.run("BEGIN TRANSACTION;");
    fnd::SqlStatement fitrans(db,
                              "INSERT INTO FITrans(accountKey, fiTID, trnType, datePosted, trnAmount, sic, name, "
                              "processState, processAs, catKey, subCatKey, payeeKey, account2Key) VALUES "
                              "(?, ?, ?, ?, ?, '', ?, 'P', ?, ?, ?, 0, 0);");
    fnd::SqlStatement expense(db,
                              "INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, "
                              "isDetailEntry, masterKey, includesReceipt, payFrom, payeeKey, billKey, "
                              "deviceIdKey, deviceKey, timeStamp, currency, currencyAmount, recurringKey) "
                              "VALUES (?, ?, ?, ?, 1, ?, 'Y', -1, 'N', ?, 0, 0, 1, ?, ?, ?, ?, 0);");
    fnd::SqlStatement income(db,
                             "INSERT INTO Income (name, date, amount, notes, masterKey, addIncomeTo, deviceIdKey, "
                             "deviceKey, timeStamp, currency, currencyAmount, recurringKey) VALUES "
                             "(?, ?, ?, ?, -1, ?, 1, ?, ?, ?, ?, 0);");
    fnd::SqlStatement movement(db,
                               "INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                               "transDate) VALUES(?, ?, ?, ?, ?, ?);");
    int n = 0;
    for (const FITrans& row : statement.rows) {
        const double amount = BankAmount::kept(row.trnAmount)->value();
        const bool in = amount > 0;
        const std::string day = FITransProcessor::postingDay(row.datePosted);
        const std::string figure = fnd::format("%.2f", in ? amount : -amount);
        fitrans.bind(1, device.account);
        fitrans.bind(2, row.fiTID);
        fitrans.bind(3, row.trnType);
        fitrans.bind(4, row.datePosted);
        fitrans.bind(5, row.trnAmount);
        fitrans.bind(6, row.name);
        fitrans.bind(7, in ? 1 : 0);
        fitrans.bind(8, in ? 0 : device.catKey);
        fitrans.bind(9, in ? 0 : device.subCatKey);
        fitrans.execute();
        fitrans.reset();
        fnd::SqlStatement& entry = in ? income : expense;
        if (in) {
            entry.bind(1, row.trnType);
            entry.bind(2, day);
            entry.bind(3, amount);
            entry.bind(4, row.name);
            entry.bind(5, device.account);
            entry.bind(6, ++n);
            entry.bind(7, kTimeStamp);
            entry.bind(8, device.currency);
            entry.bind(9, figure);
        } else {
            entry.bind(1, day);
            entry.bind(2, device.catKey);
            entry.bind(3, device.subCatKey);
            entry.bind(4, -amount);
            entry.bind(5, row.name);
            entry.bind(6, device.account);
            entry.bind(7, ++n);
            entry.bind(8, kTimeStamp);
            entry.bind(9, device.currency);
            entry.bind(10, figure);
        }
        entry.execute();
        entry.reset();
        movement.bind(1, device.account);
        movement.bind(2, kTimeStamp);
        movement.bind(3, in ? 2 : 1);
        movement.bind(4, static_cast<int>(sqlite3_last_insert_rowid(db)));
        movement.bind(5, in ? amount : -amount);
        movement.bind(6, day);
        movement.execute();
        movement.reset();
    }
    bare.run("COMMIT TRANSACTION;");
    return secondsSince(start);
}

void BM_BareParseAndOneTransaction(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Device& device = deviceOnce();
    const std::string& text = device.statement(rows);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forgetBareImports();
        state.ResumeTiming();
        seconds += bareImport(device, text);
    }
    if (!allBareRowsStored(rows)) state.SkipWithError("not every row was stored");
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_BareParseAndOneTransaction)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeImport(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Device& device = deviceOnce();
    const std::string& text = device.statement(rows);
    double seconds = 0, bare = 0;
    std::map<std::string, double> phases;  // seconds of each step, summed over the iterations
    for (auto _ : state) {
        state.PauseTiming();
        Device::forgetImports();
        state.ResumeTiming();
        const double start = bench::cpuSeconds();
        auto phase = start;
        auto endPhase = [&](const char* name) {
            phases[name] += secondsSince(phase);
            phase = bench::cpuSeconds();
        };
        const FIStatement statement =
            FIStatementParser::processOFXData(text, device.account, FIStatementStore::accountDecimals(device.account),
                                              FIStatementStore::hintsFor(device.account));
        endPhase("parse_ms");
        const FIStoreResult stored = FIStatementStore::store(statement, device.account);
        if (stored.written != rows) state.SkipWithError("not every row was stored for review");
        endPhase("store_ms");
        const std::vector<FITransaction> listed = listedRows(device.account);
        endPhase("list_ms");
        const FITransProcessor::Outcome outcome = FITransProcessor::processAll(device.account, listed);
        if (outcome.processed != rows) state.SkipWithError("not every row was processed");
        endPhase("process_ms");
        seconds += secondsSince(start);
        state.PauseTiming();
        if (!Device::allStored(rows)) state.SkipWithError("the ledger does not hold every row");
        Device::forgetImports();
        forgetBareImports();
        bare += bareImport(device, text);
        state.ResumeTiming();
    }
    for (const auto& [name, total] : phases)
        state.counters[name] = total * 1000 / static_cast<double>(state.iterations());
    const double ours = seconds / static_cast<double>(state.iterations());
    if (bare > 0) {
        state.counters["bare_ms"] = bare * 1000 / static_cast<double>(state.iterations());
        state.counters["x_bare"] = ours / (bare / static_cast<double>(state.iterations()));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_WholeImport)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeImport)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first statement of an account: a review saved for each of its payees.
void BM_ReviewEachPayeeOnce(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Device& device = deviceOnce();
    const FIStatement statement = FIStatementParser::processOFXData(device.statement(rows), device.newAccount, 2);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Device::forgetImports();
        FIStatementStore::store(statement, device.newAccount);
        state.ResumeTiming();
        const double start = bench::cpuSeconds();
        reviewEachPayee(device, device.newAccount);
        seconds += secondsSince(start);
    }
    if (Utilities::getSingleValueFromSql("SELECT count(*) FROM FITrans WHERE processState = 'R';", "") !=
        std::to_string(rows))
        state.SkipWithError("not every row was made ready");
    state.counters["ms_per_save"] = seconds * 1000 / static_cast<double>(state.iterations() * kPayees);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ReviewEachPayeeOnce)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
