// The export screen's "Default" report (expenses, income, budget against expenses, transfers) on
// the 100,000-expense ledger (see LedgerGenerator.h): a year of it (about 32,000 expenses) built as
// CSV and as HTML, beside the bare limit measured in the same run: the same rows read by plain SQL
// with the names joined in. Then the HTML of one month and of the year rendered to PDF by the app's
// kept Chromium (started before the timing, as after the app's first report), once each (targets:
// 2 s and 10 s), each beside its bare limit: Chromium printing the same rows as one plain table; and
// beside Chromium's fixed cost: a fresh Chromium printing one line of text (its command line's
// print), which is mostly the browser's own start, and the kept one printing the same line;
// BRIVANE_BENCH_NO_PDF=1 leaves the renderings out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchDocuments.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/ReportBuilder.h"
#include "LedgerGenerator.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/services/PdfRenderer.h"

namespace {

BenchDocuments& ledgerOnce() {
    static BenchDocuments documents;
    static const bool generated = (ledger::generate(), true);
    (void)generated;
    return documents;
}

ReportChoices range(const std::string& start, const std::string& end, bool html) {
    ReportChoices c;
    c.reportStartDate = Utilities::getLocaleMediumDateFromDate(start);
    c.reportEndDate = Utilities::getLocaleMediumDateFromDate(end);
    c.pdf = html;
    return c;
}
ReportChoices year(bool html) { return range("2026-01-01", "2026-12-31", html); }
ReportChoices month(bool html) { return range("2026-11-01", "2026-11-30", html); }

std::size_t build(const ReportChoices& choices) {
    ReportBuilder builder(choices);
    builder.prepareReports();
    return builder.csvReport().size() + builder.htmlReport().size();
}

// The Default report's queries with the names joined in, for the rows of `first` to `last`.
std::vector<std::string> bareQueries(const std::string& first, const std::string& last) {
    return {fnd::sql("SELECT E.key, E.date, E.catKey, E.subCatKey, C.name, S.name, E.amount, E.periods, E.notes, "
                     "E.isDetailEntry, E.masterKey, S.icon, E.payFrom, E.payeeKey, A.name, P.name, D.deviceName FROM "
                     "Expense E JOIN SubCategory S ON E.subCatKey = S.key JOIN Category C ON E.catKey = C.key LEFT "
                     "JOIN Account A ON A.key = E.payFrom LEFT JOIN Payee P ON P.key = E.payeeKey LEFT JOIN DeviceInfo "
                     "D ON D.key = E.deviceIdKey WHERE E.isDetailEntry = 'Y' and E.date >= %@ and E.date <= %@ ORDER "
                     "BY C.seqNum, E.date;",
                     first, last),
            fnd::sql("SELECT I.date, I.name, I.amount, I.notes, A.name, D.deviceName FROM Income I LEFT JOIN Account A "
                     "ON A.key = I.addIncomeTo LEFT JOIN DeviceInfo D ON D.key = I.deviceIdKey WHERE I.date >= %@ and "
                     "I.date <= %@ ORDER BY I.date;",
                     first, last),
            fnd::sql("SELECT S.key, C.name, S.name, IFNULL(Exp.total, 0) FROM SubCategory S LEFT JOIN (SELECT "
                     "subCatKey, sum(amount) total FROM Expense WHERE isDetailEntry = 'Y' and date >= %@ and date <= "
                     "%@ GROUP BY 1) Exp ON S.key = Exp.subCatKey JOIN Category C ON S.catKey = C.key ORDER BY "
                     "C.seqNum, S.seqNum;",
                     first, last),
            fnd::sql("SELECT T.transferDate, F.name, O.name, T.amount, T.notes, D.deviceName FROM Transfer T LEFT JOIN "
                     "Account F ON F.key = T.fromAccount LEFT JOIN Account O ON O.key = T.toAccount LEFT JOIN "
                     "DeviceInfo D ON D.key = T.deviceIdKey WHERE T.transferDate >= %@ and T.transferDate <= %@ ORDER "
                     "BY T.transferDate;",
                     first, last)};
}

// Hands each row of the query to `row`.
template <class Row>
void eachRow(const std::string& sql, Row row) {
    fnd::SqlStatement rows(Utilities::theDateBase(), sql);
    while (rows.step()) row(rows);
}

void BM_BareSqlYearWithNamesJoined(benchmark::State& state) {
    ledgerOnce();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& sql : bareQueries("2026-01-01", "2026-12-31"))
            eachRow(sql, [&](const fnd::SqlStatement& rows) {
                for (int c = 0; c < rows.columnCount(); ++c) n += rows.columnText(c).size();
            });
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BareSqlYearWithNamesJoined)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvReportOfAYear(benchmark::State& state) {
    ledgerOnce();
    for (auto _ : state) benchmark::DoNotOptimize(build(year(false)));
}
BENCHMARK(BM_CsvReportOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HtmlReportOfAYear(benchmark::State& state) {
    ledgerOnce();
    for (auto _ : state) benchmark::DoNotOptimize(build(year(true)));
}
BENCHMARK(BM_HtmlReportOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whether the renderings are left out (BRIVANE_BENCH_NO_PDF); the benchmark is then marked skipped.
bool pdfLeftOut(benchmark::State& state) {
    if (!std::getenv("BRIVANE_BENCH_NO_PDF")) return false;
    state.SkipWithError("BRIVANE_BENCH_NO_PDF is set");
    for (auto _ : state) {
    }
    return true;
}

constexpr const char* kOneLine = "<html><body>Brivane</body></html>";

// Renders the document once an iteration into a PDF of the temporary folder, with the kept browser
// started first.
void renderEach(benchmark::State& state, const std::string& html, const char* pdfName) {
    const std::string pdf = fnd::Files::join(fnd::Files::tempDir(), pdfName);
    if (!svc::PdfRenderer::render(kOneLine, pdf).ok) state.SkipWithError("the kept browser did not start");
    for (auto _ : state) {
        const auto result = svc::PdfRenderer::render(html, pdf);
        if (!result.ok) state.SkipWithError(result.error.c_str());
    }
    state.counters["html MB"] = static_cast<double>(html.size()) / 1e6;
}

// `choices` is asked only once the bench ledger is open: reading dates before would open the
// person's own ledger.
void renderPdf(benchmark::State& state, ReportChoices (*choices)(bool html)) {
    ledgerOnce();
    if (pdfLeftOut(state)) return;
    ReportBuilder builder(choices(true));
    builder.prepareReports();
    renderEach(state, builder.htmlReport(), "Report.pdf");
}

// The bare limit of a rendering: the same rows as one plain table, every column a cell, no styles.
std::string bareTable(const std::string& first, const std::string& last) {
    std::string html = "<html><head><meta charset=\"UTF-8\"></head><body><table>\n";
    for (const auto& sql : bareQueries(first, last))
        eachRow(sql, [&](const fnd::SqlStatement& rows) {
            html += "<tr>";
            for (int c = 0; c < rows.columnCount(); ++c)
                html += "<td>" + fnd::HtmlEscape::text(rows.columnText(c)) + "</td>";
            html += "</tr>\n";
        });
    return html + "</table></body></html>";
}

void renderBarePdf(benchmark::State& state, const std::string& first, const std::string& last) {
    ledgerOnce();
    if (pdfLeftOut(state)) return;
    renderEach(state, bareTable(first, last), "Bare.pdf");
}

// Chromium's fixed cost: a fresh browser started, printing one line from its command line and ended.
void BM_ChromiumOneLinePrint(benchmark::State& state) {
    if (pdfLeftOut(state)) return;
    const std::string html = fnd::Files::join(fnd::Files::tempDir(), "OneLine.html");
    const std::string pdf = fnd::Files::join(fnd::Files::tempDir(), "OneLineFresh.pdf");
    const std::string profile = fnd::Files::join(fnd::Files::tempDir(), "one-line-profile");
    fnd::Files::writeAtomically(html, kOneLine);
    const std::string command =
        "chromium --headless --no-sandbox --disable-gpu --no-first-run --no-pdf-header-footer "
        "--disable-pdf-tagging --disable-extensions --disable-background-networking "
        "--user-data-dir='" +
        profile + "' --print-to-pdf='" + pdf + "' 'file://" + html + "' >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("chromium printed no PDF");
    fnd::Files::remove(profile);
}
BENCHMARK(BM_ChromiumOneLinePrint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same line printed by the app's kept browser.
void BM_PdfOneLine(benchmark::State& state) {
    if (pdfLeftOut(state)) return;
    renderEach(state, kOneLine, "OneLine.pdf");
}
BENCHMARK(BM_PdfOneLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PdfBareTableOfAMonth(benchmark::State& state) { renderBarePdf(state, "2026-11-01", "2026-11-30"); }
BENCHMARK(BM_PdfBareTableOfAMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PdfReportOfAMonth(benchmark::State& state) { renderPdf(state, month); }
BENCHMARK(BM_PdfReportOfAMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PdfBareTableOfAYear(benchmark::State& state) { renderBarePdf(state, "2026-01-01", "2026-12-31"); }
BENCHMARK(BM_PdfBareTableOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PdfReportOfAYear(benchmark::State& state) { renderPdf(state, year); }
BENCHMARK(BM_PdfReportOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
