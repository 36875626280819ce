#include <gtest/gtest.h>

#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"

namespace {

// Every payload shape that the payee and category writes queue.
std::vector<SyncOperation> payloadShapes() {
    const std::string dev = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    std::vector<SyncOperation> ops;
    for (const char* name : {"AddPayee", "UpdatePayee"}) {
        SyncOperation op(name);
        op.setText("deviceId", dev).setInt("deviceKey", 7).setText("payeeName", "Bob's \"Shop\"");
        op.setText("accountNumber", "").setText("phoneNumber", "555").setText("webURL", "http://x/?a=1&b=2");
        op.setText("notesString", "caf\xc3\xa9 \xe2\x82\xac line\nbreak");
        ops.push_back(op);
    }
    for (const char* name : {"DeletePayee", "DeleteCategory", "DeleteSubCategory"})
        ops.push_back(SyncOperation(name).setText("deviceId", dev).setInt("deviceKey", 2147483647));
    for (const char* name : {"AddCategory", "UpdateCategory"})
        ops.push_back(SyncOperation(name)
                          .setText("deviceId", dev)
                          .setInt("deviceKey", 3)
                          .setText("categoryName", "Kids' stuff")
                          .setText("iconName", "kids.png"));
    ops.push_back(SyncOperation("AddSubCategory")
                      .setText("deviceId", dev)
                      .setInt("deviceKey", 40)
                      .setText("categoryDeviceId", "")
                      .setInt("categoryDeviceKey", 0)
                      .setText("subcategoryName", "'; DROP TABLE Payee; --")
                      .setText("iconName", "x.png"));
    ops.push_back(SyncOperation("UpdateSubCategory")
                      .setText("deviceId", "0")
                      .setInt("deviceKey", -1)
                      .setText("subcategoryName", "")
                      .setText("iconName", ""));
    return ops;
}

TEST(SyncOperation, EveryShapeSurvivesEncodeAndDecode) {
    for (const auto& op : payloadShapes()) {
        SCOPED_TRACE(op.name());
        auto payload = SyncOperation::encode(op.dictionary());
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->find_first_of("'\"+/ "), std::string::npos) << *payload;
        EXPECT_EQ(payload->size() % 4, 0u);
        auto back = SyncOperation::decode(*payload);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, op.dictionary());
        EXPECT_EQ((*back)["Operation"].asString(), op.name());
    }
}

TEST(SyncOperation, WireFormOfValues) {
    SyncOperation op("AddPayee");
    op.setText("payeeName", "Bob's").setInt("deviceKey", 12).setFlag("reconciled", true).setFlag("x", false);
    const auto& d = op.dictionary();
    EXPECT_EQ(d["payeeName"], fnd::Value("Bob''s"));
    EXPECT_TRUE(d["deviceKey"].isInt());
    EXPECT_EQ(d["reconciled"], fnd::Value("True"));
    EXPECT_EQ(d["x"], fnd::Value("False"));
    EXPECT_EQ(d["Operation"], fnd::Value("AddPayee"));
}

TEST(SyncOperation, HandMadePayloadDecodesToTheOperation) {
    // Made outside the program: compact JSON, UTF-8, zlib compress, URL-safe Base64 with padding.
    const char* payload =
        "eJw9jE0KgkAYhq8i36aNA2OoqbtUBqKwSDrAOPOVLpwRfwqJWnSboFt0k07SROD2ed73ucK2wZb3lVYQwVLKHR8RwQaJ50rgShrq"
        "s9B3QsZIEAc-SanjkNidp4TShLosCX2XsemxxhGihQ3Nr5PxGk0g1sVs1ll5qRuz40LoQfXZUBfYGmtQU2qFE_A8j1CHUiMuWBz2"
        "m_9I6R67vG8rdTJA8OP7ad2tz-MFty-abjxQ";
    SyncOperation want("AddPayee");
    want.setText("deviceId", "6F9619FF-8B86-D011-B42D-00C04FC964FF").setInt("deviceKey", 7);
    want.setText("payeeName", "Bob's Shop").setText("accountNumber", "").setText("phoneNumber", "555-0100");
    want.setText("webURL", "").setText("notesString", "caf\xc3\xa9 ~ \xe2\x82\xac");
    auto got = SyncOperation::decode(payload);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, want.dictionary());
}

TEST(SyncOperation, UndecodablePayloadsGiveNothing) {
    auto wrap = [](const std::string& json) {
        return fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe);
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not base64", "!!!!"},
        {"standard alphabet", "eJyLNtQxigUAA9UBSA+/"},
        {"not zlib", fnd::Base64::encode(std::string("plain text"), fnd::Base64::Alphabet::UrlSafe)},
        {"not json", wrap("{\"Operation\":")},
        {"json list", wrap("[1,2]")},
        {"invalid utf-8", wrap("{\"Operation\":\"\xff\"}")},
        {"nested 30,000 deep", wrap("{\"Operation\":" + std::string(30000, '[') + std::string(30000, ']') + "}")},
        {"a split list nested too deep", wrap("{\"Operation\":\"AddSplitExpense\",\"splits\":[[[[[[[[{}]]]]]]]]}")},
        {"integer above the signed range", wrap("{\"Operation\":\"DeletePayee\",\"deviceKey\":9223372036854775808}")},
    };
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SyncOperation::decode(payload));
    }
}

// 21 KB of payload that inflates to 16 MB of empty lists: refused once the value limit is passed,
// without building the lists.
TEST(SyncOperation, APayloadOfMillionsOfValuesIsRefused) {
    std::string json = "{\"Operation\":\"AddPayee\",\"x\":[[]";
    for (int i = 1; i < 5500000; ++i) json += ",[]";
    json += "]}";
    const std::string payload = fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe);
    EXPECT_LT(payload.size(), 30000u);
    EXPECT_FALSE(SyncOperation::decode(payload));
}

// A payload's JSON may inflate to 16 MiB and no further.
TEST(SyncOperation, APayloadOfSixteenMebibytesDecodesAndOneByteMoreDoesNot) {
    const std::string head = "{\"Operation\":\"AddPayee\",\"notesString\":\"";
    const std::string tail = "\"}";
    const std::size_t limit = 16u << 20;
    std::string json = head + std::string(limit - head.size() - tail.size(), 'n') + tail;
    ASSERT_EQ(json.size(), limit);
    auto wrap = [](const std::string& text) {
        return fnd::Base64::encode(fnd::Compression::compress(text), fnd::Base64::Alphabet::UrlSafe);
    };
    const auto atLimit = SyncOperation::decode(wrap(json));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ((*atLimit)["notesString"].asString().size(), limit - head.size() - tail.size());
    json.insert(head.size(), "n");
    EXPECT_FALSE(SyncOperation::decode(wrap(json)));
}

TEST(SyncOperation, TextThatIsNotUtf8CannotBeEncoded) {
    EXPECT_FALSE(SyncOperation::encode(SyncOperation("AddPayee").setText("payeeName", "\xff\xfe").dictionary()));
}

TEST(SyncPayload, ChecksAndConvertsEachField) {
    fnd::Value op;
    op["Operation"] = "AddPayee";
    op["deviceId"] = "ABC";
    op["text"] = "Bob''s";
    op["odd"] = "a'b";
    op["int"] = 12;
    op["intText"] = "-12";
    op["intReal"] = 12.0;
    op["fraction"] = 1.5;
    op["big"] = 4294967296LL;
    op["sql"] = "1; DROP TABLE Payee";
    op["amount"] = "12.50";
    op["list"] = fnd::ValueList{};

    SyncPayload p(op, 5);
    EXPECT_EQ(p.identifier("deviceId"), "ABC");
    EXPECT_EQ(p.identifier("missing"), "");
    EXPECT_EQ(p.text("text"), "Bob's");
    EXPECT_EQ(p.text("odd"), "a'b");
    EXPECT_EQ(p.optionalText("missing", "none"), "none");
    EXPECT_EQ(p.integer("int"), 12);
    EXPECT_EQ(p.integer("intText"), -12);
    EXPECT_EQ(p.integer("intReal"), 12);
    EXPECT_DOUBLE_EQ(p.real("amount"), 12.5);
    EXPECT_TRUE(p.ok());

    for (const char* key : {"fraction", "big", "sql", "list", "missing"}) {
        SyncPayload q(op, 5);
        q.integer(key);
        EXPECT_FALSE(q.ok()) << key;
        EXPECT_FALSE(q.accept());
    }
    for (const char* key : {"int", "list", "missing"}) {
        SyncPayload q(op, 5);
        q.text(key);
        EXPECT_FALSE(q.ok()) << key;
    }
    SyncPayload q(op, 5);
    q.real("sql");
    EXPECT_FALSE(q.ok());
}

}  // namespace
