#pragma once
// The app's one gateway to banks and to the site-data service. It speaks OFX 1.02 (SGML) over HTTPS
// POST to an institution's server (account list, bank statement, card statement), fetches an
// institution's access data and the compressed institution directory from the site-data service,
// and parses downloaded statements into the review table FITrans.
//
// Every network request and every parse runs on one process-wide serial queue, one at a time; the
// results come back on the main thread, where the delegates are answered. Public operations are
// called on the main thread. A delegate that is gone by then is not answered.
//
// Calling order of one download: public operation -> (queue) access-info GET -> (main) the OFX
// request is built -> (queue) POST -> (main) the reply is judged, the delegate answered -> the
// delegate calls processOFXAsync -> (queue) parse -> (main) rows stored, ofxProcessComplete.
//
// Settings: SITE_DATA_URL (the site-data service's base address, ending in "/siteData") and
// BANK_CA_FILE (a PEM file of the certificate authorities trusted for institutions and the
// site-data service in place of the system's). Institution addresses must be HTTPS; the site data
// HTTPS too, or HTTP on loopback (the local relay); certificates are always checked.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/ledger/exchange/FIAccount.h"
#include "Classes/ledger/exchange/FIInfo.h"

class FetchAccountsListDelegate {
public:
    virtual ~FetchAccountsListDelegate() = default;
    // The accounts in reply order, or nullopt (with success false).
    virtual void accountListFetchComplete(const std::shared_ptr<FIInfo>& info,
                                          const std::optional<std::vector<FIAccount>>& list, bool success) = 0;
};

class FetchAccountDataDelegate {
public:
    virtual ~FetchAccountDataDelegate() = default;
    // On success the statement text waits in info->ofx.
    virtual void accountDataFetchComplete(const std::shared_ptr<FIInfo>& info, bool success) = 0;
};

class FetchFIListDelegate {
public:
    virtual ~FetchFIListDelegate() = default;
    // The directory's JSON text, present exactly on success.
    virtual void fiListFetchComplete(const std::optional<std::string>& text, bool success) = 0;
};

class ProcessOFXDelegate {
public:
    virtual ~ProcessOFXDelegate() = default;
    virtual void ofxProcessComplete(bool success) = 0;
};

// The identifiers and dates one OFX request carries.
struct OFXRequestValues {
    std::string newFileUid;  // NEWFILEUID
    std::string dtClient;    // yyyyMMddHHmmss, local time
    std::string trnUid;      // the statement's (or account list's) TRNUID
    std::string trnUid2;     // the card closing request's TRNUID
    std::string dtStart;     // yyyyMMdd, local time
};

class FIFetch {
public:
    static constexpr double kRequestTimeoutSeconds = 10.0;
    // The card statement request is built this long after the access data arrived.
    static constexpr double kCardRequestDelaySeconds = 3.0;

    static void getAccountList(const std::shared_ptr<FIInfo>& info, std::weak_ptr<FetchAccountsListDelegate> delegate);
    static void fetchBankAccountTransactions(const std::shared_ptr<FIInfo>& info,
                                             std::weak_ptr<FetchAccountDataDelegate> delegate);
    static void fetchCreditCardTransactions(const std::shared_ptr<FIInfo>& info,
                                            std::weak_ptr<FetchAccountDataDelegate> delegate);
    // Parses info->ofx into the FITrans rows of info->accountKey (bank and card links only; of a
    // reply with several statements, the one of info->account) and keeps the statement's closing
    // figures in the credentials store; answers true. Transactions passed over (unreadable or
    // repeated) are alerted, as is a statement none of whose transactions could be read.
    static void processOFXAsync(const std::shared_ptr<FIInfo>& info, std::weak_ptr<ProcessOFXDelegate> delegate);
    static void fetchFIList(std::weak_ptr<FetchFIListDelegate> delegate);

    // The request texts, with "\n" line ends (sent as "\r\n"). Every value is escaped for SGML.
    static std::string accountInfoRequest(const FIInfo& info, const OFXRequestValues& values);
    static std::string bankStatementRequest(const FIInfo& info, const OFXRequestValues& values);
    static std::string creditCardStatementRequest(const FIInfo& info, const OFXRequestValues& values);
    // "&", "<" and ">" as &amp; &lt; &gt;.
    static std::string escaped(std::string_view value);

    // Judges a reply by its STATUS aggregates. Every aggregate with a CODE other than "0" is a
    // failing one: the first is alerted ("SEVERITY from fiName" with "CODE: MESSAGE"), later ones too
    // when alertOk. The reply passes when it has at least one STATUS, none says SEVERITY ERROR, and
    // the last one passes or says INFO or WARN: so a sign-on that warns (or reports a code as INFO)
    // beside a good statement passes, alerted, while an ERROR anywhere - sign-on, statement or a
    // card's closing information - fails the reply.
    static bool checkError(const FIInfo& info, std::string_view ofx, bool alertOk);
    // The accounts an account-information reply lists, in reply order.
    static std::vector<FIAccount> accountsIn(std::string_view reply);

    // SITE_DATA_URL without a trailing "/", and the two addresses asked of it (the guid
    // percent-encoded).
    static std::string siteDataURL();
    static std::string accessInfoURL(const std::string& guid);
    static std::string directoryURL();
    static std::string trustedCAFile();
    // Whether an institution's address may be sent a login: an https:// address.
    static bool isSecureAddress(std::string_view url);
    // Whether the site data may be asked of `url`: https, or plain http only on this machine (the
    // local relay), since the site data names the addresses that logins are sent to.
    static bool isSiteDataAddress(std::string_view url);

    // Tests: waits until the queue is empty and the main thread has run what it handed back,
    // including operations queued meanwhile (timers are left to the test's clock).
    static void waitUntilIdle();
};

// The object as the delegate it is, for the calls above.
template <typename Delegate, typename Object>
std::weak_ptr<Delegate> delegateOf(Object& object) {
    return std::shared_ptr<Delegate>(object.shared_from_this(), static_cast<Delegate*>(&object));
}
