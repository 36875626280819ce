// The exchange-rate and site-data endpoints, answered from what the operator loads.
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/Files.h"
#include "server/RelayFixture.h"
#include "server/RelayRouter.h"

namespace relaytest {
namespace {

// The operator's files are written inside configure because the options have to name them. siteDir
// is kept so that a test can replace a file while the service runs.
class RelayRouterTest : public RelayFixture {
protected:
    void configure(relay::RelayOptions& o) override {
        const std::string rates = fnd::Files::join(operatorFiles.path(), "rates.txt");
        // The table holds a remark line, a row split by commas and rows split by blanks, so all
        // three forms must load. GBP and EUR share no row in either direction, which the 404 for
        // GBP to EUR relies on.
        fnd::Files::writeAtomically(rates, "# from to rate\nEUR USD 1.25\nGBP,USD,1.5\nJPY EUR 0.0064\n");
        o.ratesFile = rates;
        siteDir = fnd::Files::join(operatorFiles.path(), "siteData");
        fnd::Files::createDirectory(siteDir);
        fnd::Files::writeAtomically(fnd::Files::join(siteDir, "1234-ab.json"),
                                    R"(["1001","Example Bank","https://ofx.example.org/ofx","","N"])");
        // The test inflates the reply itself and compares it with kDirectory, so the list has to
        // come back still compressed.
        const fnd::Data list = fnd::Compression::compress(std::string(kDirectory));
        fnd::Files::writeAtomically(fnd::Files::join(siteDir, "fiList.jsonz"), std::string(list.begin(), list.end()));
        // This lies one level above siteDir, where ../secret.json would lead, and its word
        // "outside" is what the replies are searched for.
        fnd::Files::writeAtomically(fnd::Files::join(operatorFiles.path(), "secret.json"), "[\"outside\"]");
        o.siteDataDir = siteDir;
    }

    static constexpr const char* kDirectory = R"([{"name":"Example Bank","subTitle":"Springfield","guid":"1234-ab"}])";
    TempDir operatorFiles;
    std::string siteDir;
};

// USD to EUR has no row and is the inverse of EUR to USD: 1 / 1.25 = 0.8. GBP to EUR would come to
// 1.5 / 1.25 = 1.2 through USD, yet must be a 404. EURO has four letters, so it is refused as a
// code with 400.
TEST_F(RelayRouterTest, OneRateFromTheTable) {
    struct Case {
        const char* path;
        long status;
        fnd::Value reply;
    } const cases[] = {
        {"/api/v1/rate/EUR/USD", 200, fnd::ValueDict{{"result", "success"}, {"rate", 1.25}}},
        {"/api/v1/rate/USD/EUR", 200, fnd::ValueDict{{"result", "success"}, {"rate", 0.8}}},
        {"/api/v1/rate/usd/usd", 200, fnd::ValueDict{{"result", "success"}, {"rate", 1.0}}},
        // No rate is made up across a third currency.
        {"/api/v1/rate/GBP/EUR", 404, fnd::ValueDict{{"result", "failure"}, {"reason", "No rate for GBP to EUR"}}},
        {"/api/v1/rate/EURO/USD", 400, fnd::ValueDict{{"result", "failure"}, {"reason", "Invalid currency code"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResult r = client().get(c.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(r.json(), c.reply);
    }
}

// CHF is well formed but has no rate, and x is no currency code; both drop out without an error
// and the rest keep the order of the request. With nothing left the reply is an empty list, not
// the failure that a single rate gives.
TEST_F(RelayRouterTest, SeveralRatesInTheHomeCurrencyLeaveOutUnknownCodes) {
    EXPECT_EQ(client().get("/api/v1/rates/EUR,GBP,CHF,x/USD").json(),
              fnd::Value(fnd::ValueList{fnd::ValueDict{{"from", "EUR"}, {"rate", 1.25}},
                                        fnd::ValueDict{{"from", "GBP"}, {"rate", 1.5}}}));
    EXPECT_EQ(client().get("/api/v1/rates/CHF/USD").json(), fnd::Value(fnd::ValueList{}));
}

TEST_F(RelayRouterTest, SiteDataFilesAsLoaded) {
    const HttpResult access = client().get("/siteData/1234-ab.json");
    EXPECT_EQ(access.status, 200);
    EXPECT_EQ(access.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(access.json(),
              fnd::Value(fnd::ValueList{"1001", "Example Bank", "https://ofx.example.org/ofx", "", "N"}));

    const HttpResult directory = client().get("/siteData/fiList.jsonz");
    EXPECT_EQ(directory.status, 200);
    EXPECT_EQ(directory.contentType, "application/octet-stream");
    const auto inflated = fnd::Compression::inflate(fnd::Data(directory.body.begin(), directory.body.end()));
    ASSERT_TRUE(inflated);
    EXPECT_EQ(std::string(inflated->begin(), inflated->end()), kDirectory);

    // A file replaced while the service runs is served as it is now.
    fnd::Files::writeAtomically(fnd::Files::join(siteDir, "1234-ab.json"), "[\"changed\"]");
    EXPECT_EQ(client().get("/siteData/1234-ab.json").json(), fnd::Value(fnd::ValueList{"changed"}));
}

// The encoded separators %2F and %5C reach the service as written, while libcurl resolves a plain
// ../ before sending, so that case arrives as /secret.json. rates.txt lies in the parent folder
// and the list exists only as .jsonz, so neither name is found here.
TEST_F(RelayRouterTest, OnlyPlainFilesOfTheSiteDataFolderAreServed) {
    for (const char* path :
         {"/siteData/missing.json", "/siteData/..%2Fsecret.json", "/siteData/../secret.json", "/siteData/.hidden.json",
          "/siteData/rates.txt", "/siteData/fiList.json", "/siteData/a%5C..%5Csecret.json"}) {
        SCOPED_TRACE(path);
        const HttpResult r = client().get(path);
        EXPECT_TRUE(r.status == 404 || r.status == 400) << r.status;
        EXPECT_EQ(r.body.find("outside"), std::string::npos);
    }
}

// With no configure of its own, this fixture names neither a rates file nor a site-data folder.
class RelayRouterWithoutDataTest : public RelayFixture {};

TEST_F(RelayRouterWithoutDataTest, NothingLoadedAnswersNoRateAndNoFile) {
    EXPECT_EQ(client().get("/api/v1/rate/EUR/USD").json()["result"].asString(), "failure");
    EXPECT_EQ(client().get("/api/v1/rates/EUR/USD").json(), fnd::Value(fnd::ValueList{}));
    EXPECT_EQ(client().get("/siteData/fiList.jsonz").status, 404);
}

}  // namespace
}  // namespace relaytest
