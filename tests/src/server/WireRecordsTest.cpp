// The JSON forms of the records that travel to and from the servers: exact
// texts for what is sent, and how replies are read (case, missing members,
// wrong types, envelopes without an integer error).
#include "server/RequestManager.h"
#include "server/WireRecords.h"

#include <gtest/gtest.h>

using namespace tambrell;

TEST(WireRecordsTest, SentRecordsHaveTheirExactTexts) {
    UserRequestData tutorialOnly;
    tutorialOnly.TutorialStatus = 1;
    UserRequestData all;
    all.UserId = "a@b.c";
    all.TutorialStatus = 0;
    all.LastPlaySeconds = 1234567890123;

    struct Row {
        const char* what;
        Json json;
        const char* text;
    };
    const Row rows[] = {
        {"set profile of a finished tutorial",
         ConnectionData{"user.set_user_profile", "a@b.c", "tok", "game", tutorialOnly.ToJson()}.ToJson(),
         R"({"req_type":"user.set_user_profile","user_id":"a@b.c","token":"tok","game_id":"game","data":{"TutorialStatus":1}})"},
        {"server time before the channel was initialised",
         ConnectionData{"utility.get_time", std::nullopt, std::nullopt, "game", std::nullopt}.ToJson(),
         R"({"req_type":"utility.get_time","game_id":"game"})"},
        {"empty user id and token are still written",
         ConnectionData{"user.get_user_profile", "", "", "", std::nullopt}.ToJson(),
         R"({"req_type":"user.get_user_profile","user_id":"","token":"","game_id":""})"},
        {"user data with every field", all.ToJson(),
         R"({"UserId":"a@b.c","TutorialStatus":0,"LastPlaySeconds":1234567890123})"},
        {"user data with nothing set", UserRequestData{}.ToJson(), "{}"},
        {"token request", TokenRequestData("id-token").ToJson(), R"({"token":"id-token"})"},
        {"envelope", RequestEncryptedData{"game", "00ff:abcd"}.ToJson(), R"({"game_id":"game","data":"00ff:abcd"})"},
        {"envelope after a failed encipherment", RequestEncryptedData{"game", std::nullopt}.ToJson(),
         R"({"game_id":"game","data":null})"},
        {"privacy request", FormData{"get_privacy", "Apk", "studio.example"}.ToJson(),
         R"({"req_type":"get_privacy","name":"Apk","app_id":"studio.example"})"},
    };
    for (auto& row : rows) EXPECT_EQ(row.json.dump(), row.text) << row.what;
}

TEST(WireRecordsTest, RepliesMatchMembersExactlyFirstThenIgnoringCase) {
    auto token = TokenReturnData::FromJson(Json::parse(R"({"Error":0,"Token":"upper","token":"exact"})"));
    EXPECT_EQ(token.token, "exact");
    auto user = UserReturnData::FromJson(
        Json::parse(R"({"error":2001,"userid":"x@y","TUTORIALSTATUS":1,"lastPlaySeconds":99,"extra":[1]})"));
    EXPECT_EQ(user.Error, 2001);
    EXPECT_EQ(user.UserId, "x@y");
    EXPECT_EQ(user.TutorialStatus, 1);
    EXPECT_EQ(user.LastPlaySeconds, 99);

    // Missing and null members keep their defaults.
    auto time = TimeReturnData::FromJson(Json::parse(R"({"Error":0,"date_time":null})"));
    EXPECT_EQ(time.timestamp, 0);
    EXPECT_EQ(time.date_time, "");
    auto policy = PolicyReturnData::FromJson(Json::parse(R"({"Error":0,"content":"<color=#fff>Hi</color>"})"));
    EXPECT_EQ(policy.name, "");
    EXPECT_EQ(policy.content, "<color=#fff>Hi</color>");
}

TEST(WireRecordsTest, AMemberOfTheWrongTypeFailsNamingIt) {
    struct Row {
        const char* text;
        const char* member;
    };
    const Row rows[] = {
        {R"({"Error":0,"timestamp":"soon"})", "timestamp"},
        {R"({"Error":0,"timestamp":1.5})", "timestamp"},
        {R"({"Error":"0"})", "Error"},
        {R"({"Error":4294967296})", "Error"},
    };
    for (auto& row : rows) {
        try {
            TimeReturnData::FromJson(Json::parse(row.text));
            ADD_FAILURE() << row.text << " was read";
        } catch (const WireRecordError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + row.member + "\""), std::string::npos)
                << e.what();
        }
    }
    EXPECT_THROW(ReturnData::FromJson(Json::array()), WireRecordError);
}

TEST(WireRecordsTest, EnvelopesNeedAnIntegerError) {
    for (const char* text : {"{}", R"({"status":"ok"})", "[]", R"({"error":"x"})", R"({"error":null})",
                             R"({"error":2.5})", "null", "7"}) {
        EXPECT_THROW(ResponseEncryptedData::FromJson(Json::parse(text)), WireRecordError) << text;
        EXPECT_THROW(ResponseData::FromJson(Json::parse(text)), WireRecordError) << text;
    }
    auto ok = ResponseEncryptedData::FromJson(Json::parse(R"({"ERROR":3002,"message":"m"})"));
    EXPECT_EQ(ok.error, 3002);
    EXPECT_EQ(ok.data, "");
}

TEST(WireRecordsTest, ContentReplyDataMustBeAnObjectOrNullWithAnError) {
    EXPECT_THROW(ResponseData::FromJson(Json::parse(R"({"error":0,"message":""})")), WireRecordError);
    EXPECT_THROW(ResponseData::FromJson(Json::parse(R"({"error":0,"data":null})")), WireRecordError);
    EXPECT_THROW(ResponseData::FromJson(Json::parse(R"({"error":0,"data":[1]})")), WireRecordError);
    EXPECT_TRUE(ResponseData::FromJson(Json::parse(R"({"error":1004,"data":null})")).data.is_null());
    EXPECT_EQ(ResponseData::FromJson(Json::parse(R"({"error":0,"Data":{"name":"p"}})")).data.dump(),
              R"({"name":"p"})");
}

TEST(WireRecordsTest, LoggedJsonLeavesOutTokensAtAnyDepth) {
    auto j = Json::parse(R"({"req_type":"auth.login","token":"a","data":{"Token":"b","keep":[{"token":"c","n":1}]}})");
    EXPECT_EQ(WithoutTokens(j).dump(), R"({"req_type":"auth.login","data":{"keep":[{"n":1}]}})");
}

TEST(WireRecordsTest, BasicAuthIsBase64OfLatin1Bytes) {
    EXPECT_EQ(RequestManager::GetAuthString("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // "é" is one byte (0xE9) in ISO-8859-1; "€" has none and becomes '?'.
    EXPECT_EQ(RequestManager::GetAuthString("\xC3\xA9", "\xE2\x82\xAC"), "Basic 6To/");
}
