/*
 * Checks the text form in which writes are queued and sent, and the reading of their fields on
 * arrival. An operation is built with chained setters, encode turns its dictionary into compressed
 * JSON in URL-safe Base64, and decode must give the same dictionary back or nothing at all.
 * SyncPayload then reads the fields one by one and remembers the first check that failed, so the
 * tests make a fresh one wherever a failure is expected. The last test reads the same text from a
 * dictionary and from a batch decoder's members and compares the results as text.
 */
#include <gtest/gtest.h>

#include <charconv>

#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"
#include "wire/SyncLimits.h"

namespace {

// Every payload shape that the payee and category writes queue.
std::vector<SyncOperation> payloadShapes() {
    const std::string dev = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    std::vector<SyncOperation> ops;
    for (const char* name : {"AddPayee", "UpdatePayee"}) {
        SyncOperation op(name);
        // The name holds both kinds of quote: setText doubles the apostrophe, while the double
        // quotes must be escaped in the JSON.
        op.setText("deviceId", dev).setInt("deviceKey", 7).setText("payeeName", "Bob's \"Shop\"");
        op.setText("accountNumber", "").setText("phoneNumber", "555").setText("webURL", "http://x/?a=1&b=2");
        // A two-byte and a three-byte UTF-8 character and a line break, which JSON cannot hold
        // unescaped.
        op.setText("notesString", "caf\xc3\xa9 \xe2\x82\xac line\nbreak");
        ops.push_back(op);
    }
    // 2147483647 is the largest 32-bit signed integer, so the key must come back without passing
    // through a narrower or rounded form.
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
    // Empty texts and a negative key must come back as members of their own: a codec that dropped
    // empty values would fail the comparison of dictionaries.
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
        // With no quote in it, a payload can stand inside an SQL literal or a JSON string as it
        // is; with no plus, slash or space it also survives in a URL.
        EXPECT_EQ(payload->find_first_of("'\"+/ "), std::string::npos) << *payload;
        // The padding is kept, so the length is a multiple of four.
        EXPECT_EQ(payload->size() % 4, 0u);
        auto back = SyncOperation::decode(*payload);
        ASSERT_TRUE(back);
        // The dictionary is compared as stored, apostrophes still doubled: decode leaves them so,
        // and SyncPayload::text is what halves them.
        EXPECT_EQ(*back, op.dictionary());
        EXPECT_EQ((*back)["Operation"].asString(), op.name());
    }
}

TEST(SyncOperation, WireFormOfValues) {
    SyncOperation op("AddPayee");
    op.setText("payeeName", "Bob's").setInt("deviceKey", 12).setFlag("reconciled", true).setFlag("x", false);
    const auto& d = op.dictionary();
    // The apostrophe is doubled when the field is set, not when the operation is encoded.
    EXPECT_EQ(d["payeeName"], fnd::Value("Bob''s"));
    EXPECT_TRUE(d["deviceKey"].isInt());
    // Flags travel as the texts True and False, not as JSON booleans, while integers stay numbers.
    EXPECT_EQ(d["reconciled"], fnd::Value("True"));
    EXPECT_EQ(d["x"], fnd::Value("False"));
    EXPECT_EQ(d["Operation"], fnd::Value("AddPayee"));
}

// A round trip cannot show a change made to encode and decode alike. A payload fixed in the source
// does, and so guards the form that other devices already send.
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
    // Takes any text through the same compression and alphabet as a real payload, so that a case
    // built with it can fail only at the JSON or later.
    auto wrap = [](const std::string& json) {
        return fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe);
    };
    // The cases go through the layers in turn: Base64, zlib, JSON syntax, the kind of the
    // outermost value, UTF-8, nesting depth and integer range. The four exclamation marks have a
    // valid length but lie outside the alphabet. The deep nesting would exhaust the stack of a
    // parser that recurses without a limit. 9223372036854775808 is 2^63, one more than a signed
    // 64-bit integer holds.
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

// A payload refused for numbers no writer of ours puts still names its sender, so that the Family
// Sync screen can say where it came from; anything else that does not decode names none.
TEST(SyncOperation, AnUndecodablePayloadStillNamesItsSender) {
    auto wrap = [](const std::string& json) {
        return fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe);
    };
    // Both arguments are spliced in as raw JSON, which is why the default sender brings its own
    // quotes and "7" makes a number. The amount stands before deviceId, so the search for the
    // sender has to get past the refused number: payee("NaN", "7") gives
    // {"Operation":"AddPayee","amount":NaN,"deviceId":7}.
    const auto payee = [&](const std::string& amount, const std::string& sender = "\"KITCHEN\"") {
        return wrap("{\"Operation\":\"AddPayee\",\"amount\":" + amount + ",\"deviceId\":" + sender + "}");
    };
    struct Case {
        const char* name;
        std::string payload;
        const char* sender;
    };
    // A sender counts only if it is text and a member of the outermost object. The text cut short
    // names none although its deviceId is complete, so the rest must be well formed too. 1e400 is
    // beyond the largest double, about 1.8e308.
    const Case cases[] = {
        {"an amount of NaN", payee("NaN"), "KITCHEN"},
        {"an amount of Infinity", payee("Infinity"), "KITCHEN"},
        {"an amount of -Infinity", payee("-Infinity"), "KITCHEN"},
        {"a 30-digit integer", payee("123456789012345678901234567890"), "KITCHEN"},
        {"a real beyond a double", payee("1e400"), "KITCHEN"},
        {"a sender that is no text", payee("NaN", "7"), ""},
        {"no sender", wrap("{\"Operation\":\"AddPayee\",\"amount\":NaN}"), ""},
        {"a sender only in a nested object", wrap("{\"x\":{\"deviceId\":\"KITCHEN\"},\"amount\":NaN}"), ""},
        {"cut short", wrap("{\"deviceId\":\"KITCHEN\",\"amount\":"), ""},
        {"not zlib", fnd::Base64::encode(std::string("plain text"), fnd::Base64::Alphabet::UrlSafe), ""},
        {"not base64", "!!!!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SyncOperation::decode(c.payload));
        EXPECT_EQ(SyncOperation::namedSender(c.payload), c.sender);
    }
}

// 21 KB of payload that inflates to 16 MB of empty lists: refused once the value limit is passed,
// without building the lists.
TEST(SyncOperation, APayloadOfMillionsOfValuesIsRefused) {
    std::string json = "{\"Operation\":\"AddPayee\",\"x\":[[]";
    // The loop starts at 1 because the opening text already holds the first list. Each further one
    // adds three bytes, about 16.5 million in all.
    for (int i = 1; i < 5500000; ++i) json += ",[]";
    json += "]}";
    const std::string payload = fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe);
    // Repetition packs so well that the length of the payload gives no hint of what it inflates
    // to.
    EXPECT_LT(payload.size(), 30000u);
    EXPECT_FALSE(SyncOperation::decode(payload));
}

// A payload's JSON may inflate to the largest operation the bounds allow and no further.
TEST(SyncOperation, APayloadOfTheLargestOperationDecodesAndOneByteMoreDoesNot) {
    const std::string head = "{\"Operation\":\"AddPayee\",\"notesString\":\"";
    const std::string tail = "\"}";
    const std::size_t limit = wire::SyncLimits::kOperationJsonBytes;
    // The filler takes what the head and tail leave of the limit. The letter needs no escaping, so
    // one byte of JSON is one byte of the decoded text.
    std::string json = head + std::string(limit - head.size() - tail.size(), 'n') + tail;
    ASSERT_EQ(json.size(), limit);
    auto wrap = [](const std::string& text) {
        return fnd::Base64::encode(fnd::Compression::compress(text), fnd::Base64::Alphabet::UrlSafe);
    };
    const auto atLimit = SyncOperation::decode(wrap(json));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ((*atLimit)["notesString"].asString().size(), limit - head.size() - tail.size());
    // The extra letter goes in just after the opening quote of the text, so the JSON stays well
    // formed and only its length can be the reason for the refusal.
    json.insert(head.size(), "n");
    EXPECT_FALSE(SyncOperation::decode(wrap(json)));
}

TEST(SyncOperation, TextThatIsNotUtf8CannotBeEncoded) {
    // The bytes FF and FE occur nowhere in UTF-8. The write fails here, at its sender, instead of
    // becoming a payload that no receiver can decode.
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
    // A missing identifier reads as empty and is not a failed check, as the ok() after these reads
    // confirms.
    EXPECT_EQ(p.identifier("missing"), "");
    // A doubled apostrophe is halved; the single one in the next field is left alone.
    EXPECT_EQ(p.text("text"), "Bob's");
    EXPECT_EQ(p.text("odd"), "a'b");
    EXPECT_EQ(p.optionalText("missing", "none"), "none");
    // An integer may come as a number, as text, or as a real without a fraction.
    EXPECT_EQ(p.integer("int"), 12);
    EXPECT_EQ(p.integer("intText"), -12);
    EXPECT_EQ(p.integer("intReal"), 12);
    EXPECT_DOUBLE_EQ(p.real("amount"), 12.5);
    // One check covers all the reads above, since a failure in any of them would have stuck.
    EXPECT_TRUE(p.ok());

    // 1.5 has a fraction, 4294967296 is 2^32 and does not fit an int, and the SQL text begins with
    // a digit but is not a number as a whole.
    for (const char* key : {"fraction", "big", "sql", "list", "missing"}) {
        SyncPayload q(op, 5);
        q.integer(key);
        EXPECT_FALSE(q.ok()) << key;
        EXPECT_FALSE(q.accept());
    }
    // Text is not converted from other kinds: the number 12 fails here, although integer() takes
    // the text "-12".
    for (const char* key : {"int", "list", "missing"}) {
        SyncPayload q(op, 5);
        q.text(key);
        EXPECT_FALSE(q.ok()) << key;
    }
    SyncPayload q(op, 5);
    q.real("sql");
    EXPECT_FALSE(q.ok());
}

// Every read a received write can make of one field, with the check it failed, as text.
std::string everyReadOf(const ReceivedOperation& operation, const std::string& key) {
    std::string reads;
    // Adds one line for each read: its name and value, then the error in brackets if a check
    // failed. Two sources agree only if both value and error do.
    auto note = [&](const std::string& read, const SyncPayload& p) {
        reads += read + (p.ok() ? "" : " (" + p.error() + ")") + "\n";
    };
    auto number = [](double d) {
        // to_chars writes the shortest digits that read back as the same double, so different
        // values never look equal. It adds no terminating zero, hence the string is built up to
        // the returned pointer; 32 bytes are enough for any double.
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, d).ptr);
    };
    auto join = [](const auto& items, auto show) {
        std::string text;
        for (const auto& item : items) text += show(item) + ",";
        return text;
    };
    // A read at a time, each in a payload of its own: a failed check is the first one only.
    auto read = [&](auto one) {
        SyncPayload p(operation, 1);
        // The argument one(p) is evaluated before note runs, so note already sees the check that
        // the read failed.
        note(one(p), p);
    };
    read([&](SyncPayload& p) { return "identifier " + p.identifier(key); });
    read([&](SyncPayload& p) { return "text " + p.text(key); });
    // The fallbacks here and below occur in none of the compared texts, so a default that was used
    // can be told from a value that was read.
    read([&](SyncPayload& p) { return "optionalText " + p.optionalText(key, "fallback"); });
    read([&](SyncPayload& p) { return "integer " + std::to_string(p.integer(key)); });
    read([&](SyncPayload& p) { return "optionalInteger " + std::to_string(p.optionalInteger(key, -7)); });
    read([&](SyncPayload& p) { return "real " + number(p.real(key)); });
    read([&](SyncPayload& p) {
        const auto a = p.amount(key);
        return "amount " + a.text + " " + number(a.value);
    });
    read([&](SyncPayload& p) {
        const auto a = p.optionalAmount(key, {"fallback", 1});
        return "optionalAmount " + a.text + " " + number(a.value);
    });
    read([&](SyncPayload& p) { return "date " + p.date(key); });
    read([&](SyncPayload& p) { return "decimalText " + p.decimalText(key); });
    read([&](SyncPayload& p) { return std::string("flag ") + (p.flag(key) ? "yes" : "no"); });
    read([&](SyncPayload& p) { return "integers " + join(p.integers(key), [](int n) { return std::to_string(n); }); });
    read([&](SyncPayload& p) {
        return "dictionaries " + join(p.dictionaries(key), [](const fnd::Value* d) { return d->toJson(); });
    });
    read([&](SyncPayload& p) {
        const auto r = p.reference(key);
        return "reference " + r.deviceId + " " + std::to_string(r.deviceKey);
    });
    return reads;
}

// A received batch reads its payloads' fields without building their dictionaries: each field reads
// as it does from the dictionary of the same text, with the same checks failed.
TEST(SyncPayload, ReadsAReceivedPayloadAsItsDictionary) {
    // The first text holds values at the edges of each read: a negative zero, integers at and
    // beyond the 32-bit range, a real too small for a double, a 30 February, and characters both
    // escaped and as plain UTF-8. The second repeats keys, once by writing the letter a as an
    // escape, so both ways must agree on which value counts. The third has no members at all.
    const std::string texts[] = {
        "{\"Operation\":\"AddExpense\",\"deviceId\":\"A1B2-C3\",\"deviceKey\":42,\"amount\":\"12.50\",\"amountNumber\":"
        "12.5,"
        "\"amountInteger\":12,\"zero\":-0,\"big\":4294967296,\"huge\":9223372036854775807,\"low\":-2147483648,"
        "\"real\":1e300,\"tiny\":1e-400,\"intReal\":12.0,\"fraction\":1.5,\"intText\":\"-12\",\"spaced\":\" 12\","
        "\"date\":\"2026-02-28\",\"badDate\":\"2026-02-30\",\"noDate\":\"\",\"flag\":\"True\",\"flagLower\":\"true\","
        "\"flagBool\":true,\"list\":[1,\"2\",3.0],\"badList\":[1,\"x\"],\"items\":[{\"a\":1},{\"b\":\"x\"}],"
        "\"mixed\":[{\"a\":1},2],\"empty\":[],\"nothing\":null,\"dict\":{\"k\":\"v\"},\"text\":\"Bob''s \\\"Shop\\\"\","
        "\"nulText\":\"a\\u0000b\",\"escaped\":\"caf\\u00e9 \\ud83d\\ude00\","
        "\"script\":\"\xe4\xb8\xad\xe6\x96\x87 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80\","
        "\"payeeDeviceId\":\"P-1\",\"payeeDeviceKey\":\"7\",\"badDeviceId\":5,\"badDeviceKey\":1.5,"
        "\"sql\":\"1; DROP TABLE Payee\",\"decimal\":\"-12.5\",\"exponent\":\"1e5\"}",
        "{\"Operation\":\"AddPayee\",\"deviceKey\":1,\"deviceKey\":\"2\",\"text\":\"first\",\"text\":3,\"\\u0061\":"
        "\"x\",\"a\":4}",
        "{}",
    };
    SyncOperation::Decoder decoder;  // one for all, as a batch has
    // The texts get shorter each time, so members left in the decoder from an earlier one would
    // show up in a later one.
    for (const std::string& json : texts) {
        SCOPED_TRACE(json);
        const auto dictionary = fnd::Value::fromJson(json);
        ASSERT_TRUE(dictionary && dictionary->isDict());
        const fnd::JsonMembers* members =
            decoder.decode(fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe));
        ASSERT_NE(members, nullptr);
        // "missing" is in none of the texts, and "Operation" is added by hand for the empty one.
        // Where the dictionary has it too, it is merely compared twice.
        std::vector<std::string> keys{"missing", "Operation"};
        for (const auto& [key, value] : *dictionary->dict()) keys.push_back(key);
        for (const std::string& key : keys)
            EXPECT_EQ(everyReadOf(ReceivedOperation(*members), key), everyReadOf(*dictionary, key)) << key;
        EXPECT_EQ(ReceivedOperation(*members).toValue(), *dictionary);
    }
}

}  // namespace
