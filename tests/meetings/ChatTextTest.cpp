/*
 * Runs ChatText's three text functions over tables of input and expected output. StripHTML removes
 * tags, Displayable turns received bytes into valid printable UTF-8 of limited length, and
 * Wrappable puts spaces into long unbroken stretches. The functions are called separately, so no
 * row depends on an earlier one, and a failing row prints its input.
 */
#include "meetings/ChatText.h"

#include <gtest/gtest.h>

#include <string>

namespace vexor::meetings {
namespace {

TEST(ChatTextTest, StripHTMLRemovesEachTagUpToTheNearestCloseOnItsLine) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"<b>hello</b>", "hello"},
        {"<color=#FF0000>red", "red"},
        {"a < b", "a < b"},          // no close: kept
        {"a <b\n> c", "a <b\n> c"},  // a tag does not span lines
        {"<<b>>x", ">x"},            // the fewest characters: "<<b>" goes
        {"<b></b>", ""},             // markup only: an empty line
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatText::StripHTML(c.in), c.out) << c.in;
}

TEST(ChatTextTest, DisplayableDropsControlsReplacesBadBytesAndCutsLongLines) {
    // A bad sequence yields one U+FFFD (EF BF BD) for each of its bytes, so the three-byte
    // surrogate becomes three marks.
    const struct {
        std::string in, out;
        // Counts characters, not bytes, and the ellipsis comes on top: "abcdef" at 4 gives four
        // letters plus the ellipsis.
        std::size_t limit = 100;
    } cases[] = {
        {"hi\x01\x1b[31mthere\x7f\r\n\t", "hi[31mthere"},
        {"ok \xff\xfe!", "ok \xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
        {"\xC2\x85x", "x"},                                        // C1 control
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"abcdef", "abcd\xE2\x80\xA6", 4},
        {"abcd", "abcd", 4},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xE2\x80\xA6", 2},  // cut between characters
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatText::Displayable(c.in, c.limit), c.out) << c.in;
}

TEST(ChatTextTest, WrappableBreaksOnlyStretchesLongerThanALine) {
    // Runs are counted in characters: five two-byte letters split after the fourth, at byte eight.
    const struct {
        std::string in, out;
    } cases[] = {
        {"a line of some text", "a line of some text"},
        {"abcdefgh", "abcd efgh"},
        {"abcd efgh", "abcd efgh"},      // exactly a run: kept
        {"abcdefghij", "abcd efgh ij"},  // every run
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9"},
        {"\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0",
         "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0"},  // ideographs
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatText::Wrappable(c.in, 4), c.out) << c.in;
}

}  // namespace
}  // namespace vexor::meetings
