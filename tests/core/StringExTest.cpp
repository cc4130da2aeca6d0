/*
 * Checks that StartsWith compares exactly from the front: case matters, an empty prefix matches
 * any text, and a prefix longer than the text does not match.
 */
#include "core/StringEx.h"

#include <gtest/gtest.h>

namespace vexor::core {
namespace {

TEST(StringEx, StartsWithIsAnOrdinalPrefixTest) {
    struct Case {
        const char* a;
        const char* b;
        bool expected;
    };
    // The last two rows use a two-byte UTF-8 letter, which must not match a plain e.
    const Case cases[] = {
        {"Player12", "Player", true},
        {"Player", "Player", true},
        {"Play", "Player", false},
        {"player3", "Player", false},
        {"", "", true},
        {"anything", "", true},
        {"", "Vent", false},
        {"Tasks_7", "Tasks_", true},
        {"\xC3\xA9quipe", "\xC3\xA9", true},
        {"\xC3\xA9quipe", "e", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringEx::StartsWith(c.a, c.b), c.expected) << c.a << " / " << c.b;
    }
}

}  // namespace
}  // namespace vexor::core
