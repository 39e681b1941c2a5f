#include "data/TestUserData.h"

namespace tambrell {

std::map<std::int32_t, std::int32_t> TestUserData::GetDefaultCountDictionary() {
    std::map<std::int32_t, std::int32_t> counts;
    for (std::int32_t k = 0; k < 5; ++k) counts[k] = (k + 1) * (k + 1);
    return counts;
}

OverrideTable<TestUserData> TestUserData::PopulateData() {
    return {{"CountDictionary",
             {ValueKind::IntegerList,
              [](TestUserData& record) { record.CountDictionary = GetDefaultCountDictionary(); }}}};
}

const FieldTable<TestUserData>& TestUserData::Fields() {
    static const FieldTable<TestUserData> fields = {
        MakeField("UserId", &TestUserData::UserId),
        MakeField("TutorialStatus", &TestUserData::TutorialStatus),
        MakeField("LastPlaySeconds", &TestUserData::LastPlaySeconds),
        MakeField("VeskoCoin", &TestUserData::VeskoCoin),
        MakeField("CountDictionary", &TestUserData::CountDictionary),
    };
    return fields;
}

} // namespace tambrell
