// Hexadecimal text as the request cipher writes and reads it.

#include "core/Helper.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tambrell {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HelperHexTest, WritesUpperCasePairsAndReadsEitherCaseBack) {
    struct Case {
        Bytes Value;
        const char* Text;
    };
    const Case cases[] = {
        {{}, ""},
        {{0x0A, 0xFF}, "0AFF"},
        {{0x00, 0x01, 0x7F, 0x80, 0xAB, 0xCD, 0xEF}, "00017F80ABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Helper::ToHexString(c.Value), c.Text);
        EXPECT_EQ(Helper::FromHexString(c.Text), c.Value);
    }
    EXPECT_EQ(Helper::FromHexString("0aff"), (Bytes{0x0A, 0xFF}));
    EXPECT_EQ(Helper::FromHexString("aBcD"), (Bytes{0xAB, 0xCD}));
}

TEST(HelperHexTest, IgnoresATrailingOddCharacter) {
    EXPECT_EQ(Helper::FromHexString("0AF"), (Bytes{0x0A}));
    EXPECT_EQ(Helper::FromHexString("0AFFz"), (Bytes{0x0A, 0xFF}));
    EXPECT_TRUE(Helper::FromHexString("z").empty());
}

TEST(HelperHexTest, NamesThePairThatIsNotHexadecimal) {
    struct Case {
        const char* Text;
        const char* Message;
    };
    const Case cases[] = {
        {"0G", "\"0G\" at position 0"},
        {"00ff-1", "\"-1\" at position 4"},
        {"AB x", "\" x\" at position 2"},
        {"0x1F", "\"0x\" at position 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            Helper::FromHexString(c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace tambrell
