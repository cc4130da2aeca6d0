/*
 * Checks how one CJK and one Arabic font are picked from a list of font paths, and how the picks
 * become a fallback list. The choice rests on the path strings, so these fonts need not be
 * installed where the test runs.
 */
#include "core/SystemFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexor::core {
namespace {

TEST(SystemFonts, ChoosesTheCjkAndArabicFontsByTheirFileNames) {
    const std::string noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    const std::string notoBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
    const std::string droidA = "/system/fonts/a/DroidSansFallback.ttf";
    const std::string droidB = "/system/fonts/b/DroidSansFallbackFull.ttf";
    const std::string naskh = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
    const std::string naskhBold = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf";
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        // An empty string, here and in arabic, means that no font for the script was found.
        std::string cjk;
        std::string arabic;
    };
    // Ties are settled differently: the first Noto CJK Regular wins, but among Droid fonts the
    // last one does. Paths with .2 appended still match, so the name need not end the path.
    const Case cases[] = {
        {"nothing installed", {}, "", ""},
        {"only the game's font", {dejavu}, "", ""},
        {"Noto wins over Droid wherever it is listed", {droidA, noto, droidB}, noto, ""},
        {"the first Noto CJK Regular", {noto + ".2", noto}, noto + ".2", ""},
        {"bold is not regular", {notoBold, droidA}, droidA, ""},
        {"without Noto the last Droid", {droidA, dejavu, droidB}, droidB, ""},
        {"Arabic: the first Naskh Regular", {naskhBold, naskh, naskh + ".2"}, "", naskh},
        {"both scripts", {dejavu, naskh, noto}, noto, naskh},
    };
    for (const Case& c : cases) {
        const SystemFonts fonts = SystemFonts::Choose(c.paths);
        EXPECT_EQ(fonts.cjk, c.cjk) << c.what;
        EXPECT_EQ(fonts.arabic, c.arabic) << c.what;
    }
}

// A missing script must add no empty entry, and with both present the CJK font comes first.
TEST(SystemFonts, TheFallbacksLeaveOutAMissingScript) {
    EXPECT_TRUE((SystemFonts{}).Fallbacks().empty());
    EXPECT_EQ((SystemFonts{"cjk.ttc", ""}).Fallbacks(), std::vector<std::string>{"cjk.ttc"});
    EXPECT_EQ((SystemFonts{"", "ar.ttf"}).Fallbacks(), std::vector<std::string>{"ar.ttf"});
    EXPECT_EQ((SystemFonts{"cjk.ttc", "ar.ttf"}).Fallbacks(),
              (std::vector<std::string>{"cjk.ttc", "ar.ttf"}));
}

}  // namespace
}  // namespace vexor::core
