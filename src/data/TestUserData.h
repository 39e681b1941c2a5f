#pragma once
// The developer test record: a plain record with a dictionary, used to
// exercise the local store's lenient reader and its override table.

#include "data/RecordReader.h"
#include "data/RecordSchema.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tambrell {

struct TestUserData {
    static constexpr std::string_view TypeName = "TestUserData";

    std::string UserId = "Test pertama nih";
    std::int32_t TutorialStatus = 0;
    std::int64_t LastPlaySeconds = 0;
    std::int32_t VeskoCoin = 23231;
    std::map<std::int32_t, std::int32_t> CountDictionary = GetDefaultCountDictionary();

    /// Key k maps to (k + 1)^2 for k = 0..4.
    static std::map<std::int32_t, std::int32_t> GetDefaultCountDictionary();

    /// The store's override table for this record: "CountDictionary" expects a
    /// list of integers, which a parsed value never is, so the lenient reader
    /// always gives it the default dictionary.
    static OverrideTable<TestUserData> PopulateData();

    bool operator==(const TestUserData&) const = default;

    static const FieldTable<TestUserData>& Fields();
};

} // namespace tambrell
