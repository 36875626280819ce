/*
 * Fetches bank data over the network and turns the replies into stored transactions. A bank
 * request takes two trips: the institution's access data comes from the site first and fills the
 * shared FIInfo, then an OFX request built from that record is posted to the bank's own address.
 * Transfers and parsing run one at a time on a single serial queue. FIInfo, the database, alerts
 * and delegates are used on the main thread, where each reply is posted back. A downloaded
 * statement waits in FIInfo's ofx field until processOFXAsync parses and stores it, so a fetch has
 * to succeed before that call has anything to work on.
 */
#include "Classes/screens/exchange/FIFetch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "Classes/ledger/core/DeviceUID.h"
#include "Classes/ledger/core/ServiceAddresses.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BankFileText.h"
#include "Classes/ledger/exchange/FIStatementParser.h"
#include "Classes/ledger/exchange/FIStatementStore.h"
#include "Classes/ledger/exchange/OFXTagSearch.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/exchange/BankImportReport.h"
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/foundation/Value.h"
#include "Platform/ui/AlertView.h"

namespace {

// Upper bounds of 16 MiB for plain replies and 64 MiB for the directory. The directory bound is
// applied twice, to the compressed reply as it loads and to the size it inflates to, so a small
// reply can't unfold without limit.
constexpr std::size_t kMaxReplyBytes = 16u << 20;
constexpr std::size_t kMaxDirectoryBytes = 64u << 20;

using Reply = std::optional<std::string>;

// Built on first use and shared by transfers and OFX parsing, so a long parse holds back the
// transfers queued after it.
fnd::SerialQueue& queue() {
    static fnd::SerialQueue q;
    return q;
}

// One transfer as the queue performs it: everything it needs is copied in, so the worker touches
// no record the main thread owns.
struct SiteTransfer {
    enum class Kind { Get, GetZ, Post } kind = Kind::Get;
    std::string url;
    std::string body;
    std::string caFile;
};

// Runs on the queue's worker. A nullopt reply means the transfer failed, while an empty string is
// a reply that arrived with nothing in it; callers rely on that difference.
Reply perform(const SiteTransfer& t) {
    // Only site data may use plain http, and only on this machine. A Post is left out of this test
    // because readyToSend has already demanded https for it, and the request below is limited to
    // https as well.
    if (t.kind != SiteTransfer::Kind::Post && !FIFetch::isSiteDataAddress(t.url)) {
        fnd::logf("The bank site data is asked only over https, or over http on this machine: not %@", t.url);
        return std::nullopt;
    }
    fnd::URLRequest request;
    request.url = t.url;
    request.timeoutSeconds = FIFetch::kRequestTimeoutSeconds;
    request.caFile = t.caFile;
    request.maxResponseBytes = t.kind == SiteTransfer::Kind::GetZ ? kMaxDirectoryBytes : kMaxReplyBytes;
    if (t.kind == SiteTransfer::Kind::Post) {
        request.method = "POST";
        request.protocols = "https";
        request.body = t.body;
        request.headers = {{"Content-Type", "application/x-ofx"}, {"Accept", "*/*, application/x-ofx"}};
    }
    std::string error;
    auto response = fnd::URLLoader::load(request, &error);
    if (!response) {
        if (t.kind == SiteTransfer::Kind::Post)
            fnd::logf("doPostRequest Error: [%@]", error);
        else
            fnd::logf("%@", error);
        return std::nullopt;
    }
    switch (t.kind) {
        case SiteTransfer::Kind::Get:
            return std::move(response->body);
        case SiteTransfer::Kind::GetZ: {
            // An empty body isn't a compressed stream, so it is answered as an empty text before
            // inflate sees it. Damaged or oversized data, in contrast, ends as nullopt.
            if (response->body.empty()) return std::string();
            const auto inflated =
                fnd::Compression::inflate(fnd::Data(response->body.begin(), response->body.end()), kMaxDirectoryBytes);
            if (!inflated) return std::nullopt;
            return std::string(inflated->begin(), inflated->end());
        }
        case SiteTransfer::Kind::Post:
            // Banks write UTF-8 or Windows-1252 whatever their header says.
            return BankFileText::decode(response->body).text;
    }
    return std::nullopt;
}

// Queues the transfer; its reply is handed to `done` on the main thread.
void enqueue(SiteTransfer transfer, std::function<void(Reply)> done) {
    // The job owns the transfer and the callback, so the caller may return at once. `done` is
    // called for failures too, with nullopt, which is what lets every request end in an answer.
    queue().add([transfer = std::move(transfer), done = std::move(done)] {
        Reply reply = perform(transfer);
        fnd::RunLoop::main().post([reply = std::move(reply), done] { done(reply); });
    });
}

void alert(const std::string& title, const std::string& message) {
    ui::AlertView::make(title, message, nullptr, L("OK"))->show();
}

std::string newUUID() { return DeviceUID::randomUUID(); }

std::string localNow(const char* pattern) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT strftime(%@, 'now', 'localtime');", pattern),
                                            "Couldn't get the time");
}

// The first day of the month `monthsBack` months before this one, as yyyyMMdd.
std::string startOfMonth(int monthsBack) {
    // The modifiers apply from left to right, so the date must go to the first of the month before
    // months are taken off. From 31 March with monthsBack 1 this gives 1 March, then 1 February.
    // The other order would give 31 February, which SQLite turns into 2 or 3 March, and end at 1
    // March.
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT strftime(%@, 'now', 'localtime', 'start of month', %@);",
                                                     "%Y%m%d", fnd::format("%d month", -monthsBack)),
                                            "Couldn't get start of month");
}

int tranDownloadPeriod() {
    // atoi turns an empty or non-numeric setting into 0, which the bank fetch still widens to one
    // month back.
    return std::atoi(
        Utilities::getSingleValueFromSql("SELECT tranDownloadPeriod FROM Settings", "Couldn't get tranDownloadPeriod")
            .c_str());
}

OFXRequestValues newValues(int monthsBack) {
    // The values are positional and must follow the member order of OFXRequestValues. Each call
    // draws fresh ids, so make one set per request and don't reuse it.
    return {newUUID(), localNow("%Y%m%d%H%M%S"), newUUID(), newUUID(), startOfMonth(monthsBack)};
}

// Expects bare line feeds: a text that already had CR LF would come out with two carriage returns.
// The extra sixteenth in the reserve is only room for the added characters, not a limit.
std::string withCRLF(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Writes the OFX header and the sign-on block and leaves the OFX element open; the request builder
// that appends its message set must also close it.
std::string signOn(const FIInfo& info, const OFXRequestValues& v) {
    using E = FIFetch;
    std::string fi;
    // Three forms are possible: no FI block when the access data says to omit it, a block with ORG
    // alone when there is no FID, or one with both.
    if (!info.omitFITag) {
        fi = info.fid.empty()
                 ? fnd::format("<FI>\n<ORG>%@\n</FI>\n", E::escaped(info.org))
                 : fnd::format("<FI>\n<ORG>%@\n<FID>%@\n</FI>\n", E::escaped(info.org), E::escaped(info.fid));
    }
    // `fi` goes in unescaped because it is markup whose values were escaped above. Every value
    // taken from the record must pass through escaped(), or a "<" in a password would start a new
    // tag.
    return fnd::format(
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
        "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:%@\n\n<OFX>\n<SIGNONMSGSRQV1>\n<SONRQ>\n<DTCLIENT>%@\n"
        "<USERID>%@\n<USERPASS>%@\n<LANGUAGE>ENG\n%@<APPID>%@\n<APPVER>%@\n</SONRQ>\n</SIGNONMSGSRQV1>\n",
        E::escaped(v.newFileUid), E::escaped(v.dtClient), E::escaped(info.user), E::escaped(info.password), fi, "QWIN",
        "1900");
}

bool hasElement(std::string_view text, std::string_view tag) {
    return OFXTagSearch::getElementValue(text, OFXTagSearch::all(text), tag).has_value();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string valueIn(std::string_view text, OFXRange range, std::string_view tag) {
    // A missing element and an empty one both come back as an empty string; use getElementValue
    // directly where the difference counts.
    return OFXTagSearch::getElementValue(text, range, tag).value_or("");
}

// Stores the access data of a reply [FID, ORG, URL, brokerId, "Y"/"N"]; false, leaving the record
// as it was, for anything else.
bool storeAccessInfo(FIInfo& info, const Reply& reply) {
    if (!reply) return false;
    const auto json = fnd::Value::fromJson(*reply, {8, 64});
    const fnd::ValueList* list = json ? json->list() : nullptr;
    if (!list || list->size() != 5) return false;
    // All five entries are checked before the first assignment. That keeps the record from being
    // half updated, and makes the dereferences below valid.
    for (const auto& item : *list)
        if (!item.string()) return false;
    info.fid = *(*list)[0].string();
    info.org = *(*list)[1].string();
    info.url = *(*list)[2].string();
    info.brokerId = *(*list)[3].string();
    // Only a capital "Y" drops the FI block; any other text keeps it.
    info.omitFITag = *(*list)[4].string() == "Y";
    return true;
}

// The access data, then `next` on the main thread with whether it came.
void getFIAccessInfo(const std::shared_ptr<FIInfo>& info, std::function<void(bool)> next) {
    // The worker gets copies of the address and file name only. The callback holds the shared
    // record, keeping it alive until the reply is stored on the main thread.
    enqueue({SiteTransfer::Kind::Get, FIFetch::accessInfoURL(info->guid), {}, FIFetch::trustedCAFile()},
            [info, next = std::move(next)](const Reply& reply) { next(storeAccessInfo(*info, reply)); });
}

// Whether the OFX request may go out; alerts why not.
bool readyToSend(const FIInfo& info, bool accessInfoArrived) {
    // Tested before the address, because after a failed fetch info.url is still whatever the
    // record held earlier.
    if (!accessInfoArrived) {
        alert(L("Missing Finacial Institution data"),
              fnd::format(L("Unable to retrieve financial institution data for %@ [%@]"), info.fiName, info.guid));
        return false;
    }
    // The bank's address comes from the site data, so it is checked after that arrives and before
    // any request with the user's password is queued. There is no exception for this machine here,
    // unlike for site data.
    if (!FIFetch::isSecureAddress(info.url)) {
        alert(L("Insecure institution address"),
              fnd::format(L("%@ does not use a secure (https) address; nothing was sent."), info.fiName));
        return false;
    }
    return true;
}

void postRequest(const FIInfo& info, const std::string& text, std::function<void(Reply)> done) {
    // Line ends are converted at this one point, so the request builders write plain line feeds.
    enqueue({SiteTransfer::Kind::Post, info.url, withCRLF(text), FIFetch::trustedCAFile()}, std::move(done));
}

void answer(const std::weak_ptr<FetchAccountDataDelegate>& delegate, const std::shared_ptr<FIInfo>& info, bool ok) {
    // The delegate is held weakly: if its screen is gone by now the answer is dropped, and the
    // lock keeps it alive for the length of the call.
    if (auto d = delegate.lock()) d->accountDataFetchComplete(info, ok);
}

void answer(const std::weak_ptr<FetchAccountsListDelegate>& delegate, const std::shared_ptr<FIInfo>& info,
            std::optional<std::vector<FIAccount>> list) {
    const bool ok = list.has_value();
    if (auto d = delegate.lock()) d->accountListFetchComplete(info, list, ok);
}

// A statement passes when every status passes and it names a balance.
void statementReplied(const std::shared_ptr<FIInfo>& info, const std::weak_ptr<FetchAccountDataDelegate>& delegate,
                      const Reply& reply) {
    // The order matters: the reply must exist before it is dereferenced, and checkError runs
    // before the balance test so that the bank's own messages are shown. On failure info->ofx
    // keeps its earlier content.
    const bool ok = reply && FIFetch::checkError(*info, *reply, true) && hasElement(*reply, "BALAMT");
    if (ok) info->ofx = *reply;
    answer(delegate, info, ok);
}

void writeClosingInfo(const FIClosingInfo& closing, int accountKey) {
    // With no figure at all the row stays untouched. With at least one, all four columns are
    // written, the absent ones as empty text; an absent due date becomes NULL, as SQLite's
    // date('') yields NULL.
    if (!closing.any()) return;
    SecureDB::runBoundSql(
        "UPDATE SecureAccount SET dueDate=date(?), minPayment=?, creditLimit=?, availCredit=? WHERE accountKey = ?;",
        {closing.dueDate.value_or(""), closing.minPayment.value_or(""), closing.creditLimit.value_or(""),
         closing.availCredit.value_or(""), std::int64_t{accountKey}},
        "Couldn't update closing info");
}

// Stores the downloaded rows and closing figures, and tells the person what was passed over. A
// statement without transactions says nothing, as before; one whose transactions could none be
// read says so.
void storeDownload(const FIStatement& statement, int accountKey) {
    FIStoreResult stored;
    // A statement that isn't ok stores no rows and leaves the default result, but its closing
    // figures are still written and its skipped entries still reported.
    if (statement.ok) stored = FIStatementStore::store(statement, accountKey);
    writeClosingInfo(statement.closing, accountKey);
    std::string message = BankImportReport::message(statement, stored, false);
    if (!statement.ok && !statement.skipped.empty()) message = L(statement.error) + "\n" + message;
    if (stored.failed > 0)
        message +=
            (message.empty() ? "" : "\n") + fnd::format(L("%d transactions could not be stored."), stored.failed);
    if (!message.empty()) alert(L("Bank download"), message);
}

}  // namespace

// Works in one pass, so the ampersands it inserts aren't escaped again: "R&D" becomes "R&amp;D".
// Call it once per value; a second call would give "R&amp;amp;D".
std::string FIFetch::escaped(std::string_view value) {
    // SGML knows these three entities; OFX servers decode nothing else.
    std::string out;
    out.reserve(value.size());
    for (char c : value) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

// The 1970 date asks for account changes since then, which leaves no account out. The start date
// and second transaction id in `v` aren't used here.
std::string FIFetch::accountInfoRequest(const FIInfo& info, const OFXRequestValues& v) {
    return signOn(info, v) +
           fnd::format(
               "<SIGNUPMSGSRQV1>\n<ACCTINFOTRNRQ>\n<TRNUID>%@\n<CLTCOOKIE>4\n<ACCTINFORQ>"
               "<DTACCTUP>19700101000000\n</ACCTINFORQ>\n</ACCTINFOTRNRQ>\n</SIGNUPMSGSRQV1>\n</OFX>\n",
               escaped(v.trnUid));
}

std::string FIFetch::bankStatementRequest(const FIInfo& info, const OFXRequestValues& v) {
    return signOn(info, v) +
           fnd::format(
               "<BANKMSGSRQV1>\n<STMTTRNRQ>\n<TRNUID>%@\n<CLTCOOKIE>4\n<STMTRQ>\n<BANKACCTFROM>\n<BANKID>%@\n"
               "<ACCTID>%@\n<ACCTTYPE>%@\n</BANKACCTFROM>\n<INCTRAN>\n<DTSTART>%@\n<INCLUDE>Y\n</INCTRAN>\n"
               "</STMTRQ>\n</STMTTRNRQ>\n</BANKMSGSRQV1>\n</OFX>\n",
               escaped(v.trnUid), escaped(info.routingNumber), escaped(info.account), escaped(info.bankAccountType),
               escaped(v.dtStart));
}

// Sends two transactions in one message set, the statement and the closing information. Each needs
// its own id, hence trnUid2, and the reply may carry a status for each, which is why checkError
// walks through all of them.
std::string FIFetch::creditCardStatementRequest(const FIInfo& info, const OFXRequestValues& v) {
    return signOn(info, v) +
           fnd::format(
               "<CREDITCARDMSGSRQV1>\n<CCSTMTTRNRQ>\n<TRNUID>%@\n<CLTCOOKIE>4\n<CCSTMTRQ>\n<CCACCTFROM>\n"
               "<ACCTID>%@\n</CCACCTFROM>\n<INCTRAN>\n<DTSTART>%@\n<INCLUDE>Y\n</INCTRAN>\n</CCSTMTRQ>\n"
               "</CCSTMTTRNRQ>\n<CCSTMTENDTRNRQ>\n<TRNUID>%@\n<CCSTMTENDRQ>\n<CCACCTFROM>\n<ACCTID>%@\n"
               "</CCACCTFROM>\n</CCSTMTENDRQ>\n</CCSTMTENDTRNRQ>\n</CREDITCARDMSGSRQV1>\n</OFX>\n",
               escaped(v.trnUid), escaped(info.account), escaped(v.dtStart), escaped(v.trnUid2), escaped(info.account));
}

// Passes when there is at least one STATUS, none has severity ERROR, and the last one either has
// code 0, has no code, or is marked INFO or WARN. A sign-on with code 0 followed by code 2000 with
// ERROR fails; the same code with WARN passes. A text without any STATUS fails silently.
bool FIFetch::checkError(const FIInfo& info, std::string_view ofx, bool alertOk) {
    bool seen = false, error = false, lastFails = false;
    OFXRange rest = OFXTagSearch::all(ofx);
    while (auto status = OFXTagSearch::getAggregate(ofx, rest, "STATUS")) {
        const auto code = OFXTagSearch::getElementValue(ofx, *status, "CODE");
        const std::string severity = valueIn(ofx, *status, "SEVERITY");
        const bool fails = code && *code != "0";
        // A failing first status is shown in any case; later ones are shown only with alertOk. A
        // nonzero code with severity INFO or WARN raises an alert too, though it doesn't fail the
        // reply.
        if (fails && (!seen || alertOk)) {
            alert(fnd::format("%@ from %@", severity, info.fiName),
                  fnd::format("%@: %@", *code, valueIn(ofx, *status, "MESSAGE")));
        }
        error = error || equalsIgnoringCase(severity, "ERROR");
        lastFails = fails && !equalsIgnoringCase(severity, "INFO") && !equalsIgnoringCase(severity, "WARN");
        seen = true;
        // The search continues behind this status; without the step the same one would be found
        // forever.
        rest.begin = status->end;
    }
    return seen && !error && !lastFails;
}

std::vector<FIAccount> FIFetch::accountsIn(std::string_view reply) {
    std::vector<FIAccount> accounts;
    OFXRange rest = OFXTagSearch::all(reply);
    while (auto info = OFXTagSearch::getAggregate(reply, rest, "ACCTINFO")) {
        const std::string desc = valueIn(reply, *info, "DESC");
        // Appends an account only if the aggregate and its ACCTID are both there, and returns the
        // aggregate's range. A returned range therefore means accounts.back() is the new entry,
        // and the callers fill in the remaining fields on it.
        auto add = [&](const char* aggregate, int type) -> std::optional<OFXRange> {
            const auto from = OFXTagSearch::getAggregate(reply, *info, aggregate);
            if (!from) return std::nullopt;
            const auto acctId = OFXTagSearch::getElementValue(reply, *from, "ACCTID");
            if (!acctId) return std::nullopt;
            FIAccount account;
            account.accountType = type;
            account.acctId = *acctId;
            account.desc = desc;
            accounts.push_back(account);
            return from;
        };
        // One ACCTINFO can yield up to three accounts, all with the same description. Types 1 and
        // 2, bank and card, are the ones processOFXAsync will process; investment accounts get 0.
        if (auto inv = add("INVACCTFROM", 0)) accounts.back().brokerId = valueIn(reply, *inv, "BROKERID");
        add("CCACCTFROM", 2);
        if (auto bank = add("BANKACCTFROM", 1)) {
            accounts.back().bankId = valueIn(reply, *bank, "BANKID");
            accounts.back().bankAccountType = valueIn(reply, *bank, "ACCTTYPE");
        }
        rest.begin = info->end;
    }
    return accounts;
}

std::string FIFetch::siteDataURL() { return ServiceAddresses::service("SITE_DATA_URL", "/siteData"); }

std::string FIFetch::accessInfoURL(const std::string& guid) {
    return siteDataURL() + "/" + fnd::URLLoader::percentEncoded(guid) + ".json";
}

std::string FIFetch::directoryURL() { return siteDataURL() + "/fiList.jsonz"; }

// The same file goes with every transfer, to the site and to the banks alike.
std::string FIFetch::trustedCAFile() { return fnd::Config::get("BANK_CA_FILE", ""); }

namespace {

// Whether `url` starts with `scheme` ("https://"), whatever the case, and has more after it.
bool hasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // The prefix alone isn't enough: "127.example.com" begins the same way but is an ordinary host
    // name, so the rest must be digits and dots.
    if (!host.starts_with("127.")) return false;
    return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace

bool FIFetch::isSecureAddress(std::string_view url) { return hasScheme(url, "https://"); }

bool FIFetch::isSiteDataAddress(std::string_view url) {
    if (isSecureAddress(url)) return true;
    constexpr std::string_view kPlain = "http://";
    if (!hasScheme(url, kPlain)) return false;
    std::string_view host = url.substr(kPlain.size());
    host = host.substr(0, host.find_first_of("/?#"));
    if (host.find('@') != std::string_view::npos) return false;
    const auto portColon = host.rfind(':');
    // A colon counts as the start of a port only if no "]" follows it. "[::1]" thus stays whole,
    // while "[::1]:8080" loses its port.
    if (portColon != std::string_view::npos && host.find(']', portColon) == std::string_view::npos)
        host = host.substr(0, portColon);
    return isLoopbackHost(host);
}

// Every path through the two callbacks ends in one answer to the delegate. A reply that names no
// usable account counts as a failure, so a successful list is never empty.
void FIFetch::getAccountList(const std::shared_ptr<FIInfo>& info, std::weak_ptr<FetchAccountsListDelegate> delegate) {
    getFIAccessInfo(info, [info, delegate](bool arrived) {
        if (!readyToSend(*info, arrived)) return answer(delegate, info, std::nullopt);
        postRequest(*info, accountInfoRequest(*info, newValues(0)), [info, delegate](const Reply& reply) {
            if (!reply || !checkError(*info, *reply, false)) return answer(delegate, info, std::nullopt);
            auto accounts = accountsIn(*reply);
            if (accounts.empty()) return answer(delegate, info, std::nullopt);
            answer(delegate, info, std::move(accounts));
        });
    });
}

void FIFetch::fetchBankAccountTransactions(const std::shared_ptr<FIInfo>& info,
                                           std::weak_ptr<FetchAccountDataDelegate> delegate) {
    getFIAccessInfo(info, [info, delegate](bool arrived) {
        if (!readyToSend(*info, arrived)) return answer(delegate, info, false);
        // One month is added to the setting, so a period of 0 starts at the first of last month
        // and a period of 2 at the first of the month three back.
        const auto values = newValues(tranDownloadPeriod() + 1);
        postRequest(*info, bankStatementRequest(*info, values),
                    [info, delegate](const Reply& reply) { statementReplied(info, delegate, reply); });
    });
}

void FIFetch::fetchCreditCardTransactions(const std::shared_ptr<FIInfo>& info,
                                          std::weak_ptr<FetchAccountDataDelegate> delegate) {
    getFIAccessInfo(info, [info, delegate](bool arrived) {
        // The card's issuer is given a moment between the two requests; the main thread goes on.
        fnd::RunLoop::main().after(kCardRequestDelaySeconds, [info, delegate, arrived] {
            // The outcome of the access fetch is carried through the delay, so a failure is also
            // reported only after it. Ids and times are drawn here, just before sending. The start
            // is always the first of last month; the download period setting plays no part.
            if (!readyToSend(*info, arrived)) return answer(delegate, info, false);
            postRequest(*info, creditCardStatementRequest(*info, newValues(1)),
                        [info, delegate](const Reply& reply) { statementReplied(info, delegate, reply); });
        });
    });
}

// Splits the work by thread: hints and decimals are read from the store here, the worker parses
// using only what it was handed, and the rows are stored back on the main thread.
void FIFetch::processOFXAsync(const std::shared_ptr<FIInfo>& info, std::weak_ptr<ProcessOFXDelegate> delegate) {
    const int accountKey = info->accountKey;
    const bool linked = info->accountType == 1 || info->accountType == 2;
    std::optional<std::string> text = linked ? info->ofx : std::nullopt;
    // This and the decimals must be read before `text` is moved into the job. The shared pointer
    // lets the job be copied without copying the matcher.
    auto hints = std::make_shared<FIHintMatcher>(text ? FIStatementStore::hintsFor(accountKey) : FIHintMatcher{});
    const int decimals = text ? FIStatementStore::accountDecimals(accountKey) : 0;
    queue().add([text = std::move(text), hints, accountKey, decimals, accountId = info->account, delegate] {
        std::optional<FIStatement> parsed;
        if (text) parsed = FIStatementParser::processOFXData(*text, accountKey, decimals, *hints, accountId);
        fnd::RunLoop::main().post([parsed = std::move(parsed), accountKey, delegate] {
            if (parsed) storeDownload(*parsed, accountKey);
            // The delegate is told true in every case, including an account of another type or a
            // record without a download, where nothing was parsed. It is called after storing, so
            // it can already read the new rows.
            if (auto d = delegate.lock()) d->ofxProcessComplete(true);
        });
    });
}

void FIFetch::fetchFIList(std::weak_ptr<FetchFIListDelegate> delegate) {
    enqueue({SiteTransfer::Kind::GetZ, directoryURL(), {}, trustedCAFile()}, [delegate](const Reply& reply) {
        // An empty directory reply still counts as a success, since only nullopt marks a failure.
        if (auto d = delegate.lock()) d->fiListFetchComplete(reply, reply.has_value());
    });
}

void FIFetch::waitUntilIdle() {
    // Both sides can feed each other: a finished transfer posts to the main loop, and its callback
    // may queue the next one. For an account list the first round runs the access fetch, the
    // second the bank request, and the loop ends once the main loop had nothing left to run.
    do {
        queue().waitUntilAllOperationsAreFinished();
    } while (fnd::RunLoop::main().runUntilIdle() > 0);
}
