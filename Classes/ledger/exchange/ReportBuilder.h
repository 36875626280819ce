#pragma once
// The report builders of the export screen: for a report type, a date range and its filters they
// read the ledger and write the report as CSV text or as an HTML document (rendered to PDF for
// mail, published as it is over Wi-Fi), and gather the receipt photos that go along.
//
// A builder runs on the export screen's worker queue and knows nothing of the screen: it gets the
// choices as they stood at Submit and hands back what it built. Its multi-row reads step through
// their statements while holding the connection's lock, so that a write of the main thread cannot
// land between two rows of one query.
//
// Every text from the ledger placed into HTML is escaped. CSV fields holding the separator, a
// double quote or a line break stand between double quotes with inner quotes doubled, so that any
// CSV reader gets the fields back as they are in the ledger.
//
// Wi-Fi exports with receipts chosen write "Receipts.zip" into the web root; a Wi-Fi HTML report
// links each expense with a photo to its copy in the web root's "Receipts" folder whatever the
// receipts choice; e-mail exports with receipts chosen hand the photos back as mail parts, and
// without receipts chosen a mail carries no photo.
#include <string>
#include <vector>

#include "Platform/services/MailMessage.h"

struct ReportChoices {
    std::string reportStartDate;  // medium-style dates as the form shows them, both ends included
    std::string reportEndDate;
    int reportType = 0;      // Utilities::getReportTypes: 0 Default, 1 Accounts, 2 Payee, 3 Bills
    int reportTranType = 0;  // Utilities::getReportTranTypes: 0 All, 1 Expenses, 2 Income, 3 Budget, 4 Transfers
    int accountKey = 0;      // 0: every account
    int payeeKey = 0;        // 0: every payee
    bool pdf = true;         // HTML for the PDF format, else CSV
    bool wifi = false;       // Wi-Fi delivery, else e-mail
    bool includeReceipts = false;
};

class ReportBuilder {
public:
    explicit ReportBuilder(ReportChoices choices);

    // Builds the report of the chosen type and format.
    void prepareReports();

    const std::string& csvReport() const { return csvReport_; }
    const std::string& htmlReport() const { return htmlReport_; }
    // The receipt parts for the relay, in the order of the expense section.
    std::vector<svc::MailAttachment>& attachments() { return attachments_; }
    // The same photos' bytes for the mail program's message.
    std::vector<std::string>& attachments2() { return attachments2_; }

    // The amount with the currency's own decimals, right-aligned in at least ten characters, rounded
    // as the report's other texts round it (half away from zero). A home amount has the home
    // currency's decimals.
    static std::string csvAmount(double amount, int decimals);
    static std::string csvAmount(double amount);
    // A text field of a CSV line, always between double quotes, inner quotes doubled.
    static std::string csvQuoted(const std::string& text);
    // A text field written bare unless it holds a separator, a quote or a line break.
    static std::string csvField(const std::string& text);

    void prepareExpenseReports();
    void addIncomeData();
    void addBudgetData();
    void addTransferData();
    void prepareAcccountsReport();
    void preparePayeesReport();
    void prepareBillsReport();

private:
    bool html() const { return choices_.pdf; }
    std::string rangeCaption() const;

    ReportChoices choices_;
    std::string start_;  // "yyyy-MM-dd"
    std::string end_;
    std::string csvReport_;
    std::string htmlReport_;
    std::vector<svc::MailAttachment> attachments_;
    std::vector<std::string> attachments2_;
    double expenseTotal_ = 0;
    double incomeTotal_ = 0;
};
