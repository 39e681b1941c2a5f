// Strict and lenient reading of stored record text.

#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "data/TestUserData.h"
#include "data/UserData.h"

#include <gtest/gtest.h>

namespace tambrell {
namespace {

/// A record of only the kinds the lenient reader can convert to.
struct ProbeData {
    static constexpr std::string_view TypeName = "ProbeData";
    std::int32_t Count = 7;
    std::int64_t Big = 0;
    float Ratio = 0.5f;
    bool Flag = false;
    std::string Name = "probe";
    std::optional<std::int32_t> Maybe = 3;
    std::vector<std::int32_t> Scores = {1};
    std::vector<std::string> Tags;

    bool operator==(const ProbeData&) const = default;

    static const FieldTable<ProbeData>& Fields() {
        static const FieldTable<ProbeData> fields = {
            MakeField("Count", &ProbeData::Count),   MakeField("Big", &ProbeData::Big),
            MakeField("Ratio", &ProbeData::Ratio),   MakeField("Flag", &ProbeData::Flag),
            MakeField("Name", &ProbeData::Name),     MakeField("Maybe", &ProbeData::Maybe),
            MakeField("Scores", &ProbeData::Scores), MakeField("Tags", &ProbeData::Tags),
        };
        return fields;
    }
};

template <class T> RecordReadError StrictError(const std::string& text) {
    try {
        ReadStrict<T>(text);
    } catch (const RecordReadError& e) {
        return e;
    }
    ADD_FAILURE() << "strict read accepted " << text;
    return RecordReadError("", "accepted");
}

template <class T> RecordReadError LenientError(const std::string& text, const OverrideTable<T>& overrides = {}) {
    try {
        ReadLenient<T>(text, overrides);
    } catch (const RecordReadError& e) {
        return e;
    }
    ADD_FAILURE() << "lenient read accepted " << text;
    return RecordReadError("", "accepted");
}

struct BadInput {
    const char* text;
    const char* strictMember;
    const char* strictProblem;
    const char* lenientMember; ///< where the lenient read stops
    const char* lenientProblem;
};

void ExpectBoth(const RecordReadError& e, const BadInput& c, bool strict) {
    EXPECT_EQ(e.Member(), strict ? c.strictMember : c.lenientMember) << c.text;
    EXPECT_NE(std::string(e.what()).find(strict ? c.strictProblem : c.lenientProblem), std::string::npos)
        << c.text << " -> " << e.what();
}

TEST(RecordReaderTest, DeviceRecordBadInputsFailStrictThenLenient) {
    const BadInput cases[] = {
        {R"({"BGM":"abc","SFX":1.0})", "BGM", "expected a number, found the string \"abc\"", "BGM",
         "the string \"abc\" is not a number"},
        {R"({"BGM":0.5,"Language":1.5})", "Language", "expected a 32-bit integer, found the number 1.5", "Language",
         "no conversion to an enumeration"},
        {R"({"SFX":1e40})", "SFX", "out of range for a 32-bit float", "SFX", "out of range for a 32-bit float"},
        {R"({"ServerToken":null})", "ServerToken", "expected a string, found null", "ServerToken",
         "cannot convert null to a string"},
        {R"({"IsConsentData":"yes"})", "IsConsentData", "expected true or false", "IsConsentData",
         "neither true nor false"},
        {R"({"BGM":[1]})", "BGM", "expected a number, found an array", "BGM", "cannot convert an array"},
        // A text that breaks off or fails inside the JSON library names the
        // member it was reading.
        {R"({"BGM":)", "BGM", "not valid JSON", "BGM", "not valid JSON"},
        {R"({"BGM":1e999})", "BGM", "not valid JSON (number overflow", "BGM", "not valid JSON (number overflow"},
        {"{\"ServerToken\":\"\xc3\x28\"}", "ServerToken", "ill-formed UTF-8", "ServerToken", "ill-formed UTF-8"},
        {R"({"BGM":0.5,)", "", "not valid JSON", "", "not valid JSON"},
        {R"([1,2])", "", "must be a JSON object", "", "must be a JSON object"},
    };
    for (auto& c : cases) {
        ExpectBoth(StrictError<DeviceData>(c.text), c, true);
        ExpectBoth(LenientError<DeviceData>(c.text), c, false);
    }
}

TEST(RecordReaderTest, PlayerRecordBadInputsFailStrictThenLenient) {
    const BadInput cases[] = {
        {R"({"ItemDictionary":{"Ball99":{"ItemId":0,"IsPurchased":true}}})", "ItemDictionary.Ball99",
         "\"Ball99\" is not a member name", "ItemDictionary", "no conversion to a dictionary"},
        {R"({"ItemUsed":{"Ball":99}})", "ItemUsed.Ball", "found 99", "ItemUsed", "no conversion to a dictionary"},
        {R"({"ItemDictionary":{"Ball0":{"ItemId":0,"IsPurchased":"true"}}})", "ItemDictionary.Ball0.IsPurchased",
         "expected true or false", "ItemDictionary", "no conversion to a dictionary"},
        {R"({"ItemUsed":[0,10]})", "ItemUsed", "expected an object, found an array", "ItemUsed",
         "cannot convert an array to a dictionary"},
        {R"({"TutorialStatus":3000000000})", "TutorialStatus", "out of range for a 32-bit integer",
         "TutorialStatus", "out of range for a 32-bit integer"},
        {R"({"LastPlaySeconds":9223372036854775808})", "LastPlaySeconds", "out of range for a 64-bit integer",
         "LastPlaySeconds", "out of range for a 64-bit integer"},
        {R"({"CurrentStage":2.0,"Extra":1})", "CurrentStage", "expected a 32-bit integer", "Extra",
         "names no field of UserData"},
    };
    for (auto& c : cases) {
        ExpectBoth(StrictError<UserData>(c.text), c, true);
        ExpectBoth(LenientError<UserData>(c.text), c, false);
    }
}

TEST(RecordReaderTest, HostileTextsFailBothReadsWithARecordError) {
    const std::string deep = R"({"ItemUsed":)" + std::string(200000, '[');
    struct Case {
        std::string text;
        const char* problem;
    };
    const Case cases[] = {
        {R"({"UserTotalDollar":-1e400})", "number overflow"},
        {deep, "nested deeper than 64 levels"},
        {"{\"ItemDictionary\":{\"Ball0\xff\":{}}}", "ill-formed UTF-8"},
        {std::string("{\"CurrentStage\":1\0}", 19), "not valid JSON"},
        {R"({"CurrentStage":99999999999999999999999})", "out of range for a 32-bit integer"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        try {
            ReadRecord<UserData>(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const RecordReadError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("Strict read:"), std::string::npos) << m;
            EXPECT_NE(m.find("Lenient read:"), std::string::npos) << m;
            EXPECT_NE(m.find(c.problem), std::string::npos) << m;
            EXPECT_LT(m.size(), 1000u);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a record error: " << e.what();
        }
    }
}

TEST(RecordReaderTest, ReadRecordReportsBothReasonsAndTheLenientMember) {
    try {
        ReadRecord<DeviceData>(R"({"BGM":"abc"})");
        FAIL() << "accepted";
    } catch (const RecordReadError& e) {
        EXPECT_EQ(e.Member(), "BGM");
        EXPECT_EQ(std::string(e.what()),
                  "DeviceData cannot be read. Strict read: member \"BGM\": expected a number, found the string "
                  "\"abc\". Lenient read: member \"BGM\": the string \"abc\" is not a number");
    }
}

TEST(RecordReaderTest, LenientRescuesPlayerRecordWithoutEnumsOrDictionaries) {
    // A counter stored as text fails the strict read; the lenient one converts it,
    // and the fields it does not mention keep the empty record's values.
    auto user = ReadRecord<UserData>(R"({"UserId":"p","CurrentStage":"5","IsAlreadyRate":1})");
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->UserId, "p");
    EXPECT_EQ(user->CurrentStage, 5);
    EXPECT_TRUE(user->IsAlreadyRate);
    EXPECT_TRUE(user->ItemDictionary.empty());
}

TEST(RecordReaderTest, StrictReplacesCollectionsKeepsMissingAndIgnoresUnknown) {
    auto record = ReadStrict<TestUserData>(R"({"Unknown":[1,{}],"UserId":"x","CountDictionary":{"7":49,"-2":1}})");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->UserId, "x");
    EXPECT_EQ(record->VeskoCoin, 23231);
    EXPECT_EQ(record->CountDictionary, (std::map<std::int32_t, std::int32_t>{{-2, 1}, {7, 49}}));

    for (const char* key : {"seven", "3000000000", "", "1 "}) {
        auto bad = StrictError<TestUserData>(std::string(R"({"CountDictionary":{")") + key + R"(":1}})");
        EXPECT_EQ(bad.Member(), std::string("CountDictionary.") + key);
    }
}

TEST(RecordReaderTest, LenientConvertsAmongNumbersBooleansAndText) {
    struct Case {
        const char* text;
        std::function<void(ProbeData&)> expect; ///< turns the defaults into the expected record
    };
    const Case cases[] = {
        {R"({"Count":"42"})", [](ProbeData& p) { p.Count = 42; }},
        {R"({"Count":" -8 "})", [](ProbeData& p) { p.Count = -8; }},
        {R"({"Count":2.5})", [](ProbeData& p) { p.Count = 2; }}, // halves to even
        {R"({"Count":3.5})", [](ProbeData& p) { p.Count = 4; }},
        {R"({"Count":true})", [](ProbeData& p) { p.Count = 1; }},
        {R"({"Big":"9000000000"})", [](ProbeData& p) { p.Big = 9'000'000'000; }},
        {R"({"Ratio":"0.25"})", [](ProbeData& p) { p.Ratio = 0.25f; }},
        {R"({"Ratio":3})", [](ProbeData& p) { p.Ratio = 3.0f; }},
        {R"({"Flag":1})", [](ProbeData& p) { p.Flag = true; }},
        {R"({"Flag":"True","Ratio":false})", [](ProbeData& p) { p.Flag = true; p.Ratio = 0.0f; }},
        {R"({"Name":12})", [](ProbeData& p) { p.Name = "12"; }},
        {R"({"Name":1.5})", [](ProbeData& p) { p.Name = "1.5"; }},
        {R"({"Name":false})", [](ProbeData& p) { p.Name = "false"; }},
        {R"({"Maybe":"9"})", [](ProbeData& p) { p.Maybe = 9; }},
        {R"({"Maybe":null})", [](ProbeData& p) { p.Maybe.reset(); }},
        {R"({"Scores":[4,"5",6.0,true]})", [](ProbeData& p) { p.Scores = {4, 5, 6, 1}; }},
        {R"({"Scores":[]})", [](ProbeData& p) { p.Scores.clear(); }},
        {R"({"Tags":[1,"a",false]})", [](ProbeData& p) { p.Tags = {"1", "a", "false"}; }},
        // Stored order decides: the later member wins.
        {R"({"Name":"a","Count":1,"Name":"b"})", [](ProbeData& p) { p.Name = "b"; p.Count = 1; }},
    };
    for (auto& c : cases) {
        ProbeData expected;
        c.expect(expected);
        EXPECT_EQ(ReadLenient<ProbeData>(c.text), expected) << c.text;
    }

    // Through the store's read: strict rejects "42", lenient takes it.
    auto viaStore = ReadRecord<ProbeData>(R"({"Count":"42","Tags":["t"]})");
    ASSERT_TRUE(viaStore.has_value());
    EXPECT_EQ(viaStore->Count, 42);
    EXPECT_EQ(viaStore->Tags, std::vector<std::string>{"t"});
}

TEST(RecordReaderTest, LenientStopsAtMembersItCannotSet) {
    struct Case { const char* text; const char* member; const char* problem; };
    const Case cases[] = {
        {R"({"Count":1,"Nope":2})", "Nope", "names no field of ProbeData"},
        {R"({"Count":"abc"})", "Count", "is not a whole number"},
        {R"({"Count":"3000000000"})", "Count", "out of range for a 32-bit integer"},
        {R"({"Count":1e300})", "Count", "out of range for a 32-bit integer"},
        {R"({"Count":null})", "Count", "cannot convert null"},
        {R"({"Count":{}})", "Count", "cannot convert an object"},
        {R"({"Count":[1]})", "Count", "cannot convert an array to a 32-bit integer"},
        {R"({"Scores":5})", "Scores", "no conversion from the number 5 to an array"},
        {R"({"Scores":[1,[2]]})", "Scores[1]", "cannot convert an array"},
        {R"({"Maybe":"x"})", "Maybe", "is not a whole number"},
        {R"({"Flag":"yes"})", "Flag", "neither true nor false"},
    };
    for (auto& c : cases) {
        auto e = LenientError<ProbeData>(c.text);
        EXPECT_EQ(e.Member(), c.member) << c.text;
        EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << c.text << " -> " << e.what();
    }
}

TEST(RecordReaderTest, OverrideEntryGivesTheFallbackForAnyParsedValue) {
    const std::map<std::int32_t, std::int32_t> squares = {{0, 1}, {1, 4}, {2, 9}, {3, 16}, {4, 25}};
    auto overrides = TestUserData::PopulateData();
    for (const char* countDictionary : {R"({"9":81})", "[1,2,3]", "7", "null"}) {
        std::string text = std::string(R"({"VeskoCoin":"5","CountDictionary":)") + countDictionary + "}";
        auto record = ReadRecord<TestUserData>(text, overrides);
        ASSERT_TRUE(record.has_value()) << text;
        EXPECT_EQ(record->VeskoCoin, 5) << text;
        EXPECT_EQ(record->CountDictionary, squares) << text;
    }
    // Without the table a dictionary member ends the lenient read.
    auto e = LenientError<TestUserData>(R"({"CountDictionary":{"9":81}})");
    EXPECT_EQ(e.Member(), "CountDictionary");
}

TEST(RecordReaderTest, OverrideEntryTakesAValueOfTheExpectedKind) {
    OverrideTable<ProbeData> overrides = {
        {"Count", {ValueKind::Integer, [](ProbeData& p) { p.Count = -1; }}}};
    EXPECT_EQ(ReadLenient<ProbeData>(R"({"Count":12})", overrides).Count, 12);
    EXPECT_EQ(ReadLenient<ProbeData>(R"({"Count":"12"})", overrides).Count, -1);
}

} // namespace
} // namespace tambrell
