#include "data/AnalyticsData.h"

#include "engine/services/AnalyticsService.h"

#include <gtest/gtest.h>

using namespace tambrell;
using Scripted = engine::ScriptedAnalyticsService;

namespace {

class AnalyticsDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsData::Bind(&service);
        AnalyticsData::InitBeforeSceneLoad();
    }
    void TearDown() override { AnalyticsData::Bind(nullptr); }

    std::vector<std::string> Methods() const {
        std::vector<std::string> names;
        for (const auto& call : service.Calls()) names.push_back(call.Method + (call.Method.starts_with("Set") ? (call.Flag ? "=1" : "=0") : ""));
        return names;
    }

    Scripted service;
};

TEST_F(AnalyticsDataTest, NothingIsCollectedBeforeConsent) {
    EXPECT_TRUE(service.InitializationHeld());
    AnalyticsData::Send("stage", "number", 3);
    AnalyticsData(Enum::AnalyticsEvent{7}).Set({"A"}).Send();
    EXPECT_TRUE(service.Collected().empty());
    // A refusal does not start the service either.
    AnalyticsData::SetConsent(false);
    AnalyticsData::Send("stage", "number", 3);
    EXPECT_FALSE(service.Initialized());
    EXPECT_TRUE(service.Collected().empty());
}

TEST_F(AnalyticsDataTest, ConsentSwitchesEverythingOnAndItsWithdrawalOff) {
    AnalyticsData::SetConsent(true);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"HoldInitializationOnStartup", "ResumeInitialization",
                                                   "SetCollectionEnabled=1", "SetDeviceStatsEnabled=1",
                                                   "SetPerformanceReportingEnabled=1"}));
    AnalyticsData::Send("stage", "number", 3);
    ASSERT_EQ(service.Collected().size(), 1u);
    EXPECT_EQ(service.Collected()[0].Name, "stage");
    EXPECT_EQ(service.Collected()[0].Values, (engine::AnalyticsService::Parameters{{"number", 3.0f}}));

    AnalyticsData::SetConsent(false);
    EXPECT_FALSE(service.CollectionEnabled());
    EXPECT_FALSE(service.DeviceStatsEnabled());
    EXPECT_FALSE(service.PerformanceReportingEnabled());
    AnalyticsData::Send("stage", "number", 4);
    EXPECT_EQ(service.Collected().size(), 1u);
}

TEST_F(AnalyticsDataTest, EventBuilderJoinsKeysAndRefusesDuplicates) {
    AnalyticsData::SetConsent(true);
    AnalyticsData event(Enum::AnalyticsEvent{12});
    EXPECT_EQ(event.EventKey(), "12");
    event.Set({"A", "B"}).Set({"Gold"}, 2.5f);
    EXPECT_EQ(event.Parameters(), (std::map<std::string, float>{{"A:B", 1.0f}, {"Gold", 2.5f}}));
    EXPECT_THROW(event.Set({"A", "B"}, 9.0f), std::invalid_argument);
    EXPECT_FLOAT_EQ(event.Parameters().at("A:B"), 1.0f); // the first value stays

    event.Send();
    ASSERT_EQ(service.Collected().size(), 1u);
    EXPECT_EQ(service.Collected()[0].Name, "12");
    EXPECT_EQ(service.Collected()[0].Values, event.Parameters());
}

TEST(AnalyticsDataUnbound, CallsAreHarmless) {
    AnalyticsData::Bind(nullptr);
    AnalyticsData::InitBeforeSceneLoad();
    AnalyticsData::SetConsent(true);
    AnalyticsData::Send("x", "y", 1);
    AnalyticsData event(Enum::AnalyticsEvent{1});
    event.Set({"k"});
    event.Send();
    EXPECT_EQ(AnalyticsData::Bound(), nullptr);
}

} // namespace
