// Name tags where avatars crowd: the tag under a nearer avatar's tag fades.

#include <gtest/gtest.h>

#include "AvatarFixture.h"
#include "match/NameTags.h"

namespace vexor {
namespace {

using match::NameTag;

std::vector<bool> CoveredTags(std::span<const NameTag> tags) {
    std::vector<bool> covered{true};  // stale from a frame before
    match::CoveredTags(tags, covered);
    return covered;
}

TEST(NameTags, OnlyATagOverlappedByOneLowerDownIsCovered) {
    const Vec2 half{0.6f, 0.3f};
    const struct {
        const char* name;
        std::vector<NameTag> tags;
        std::vector<bool> covered;
    } cases[] = {
        {"apart", {{{0, 0}, half}, {{2, 0}, half}}, {false, false}},
        {"side by side, overlapping", {{{0, 0}, half}, {{1, 0.2f}, half}}, {false, true}},
        {"one above the other", {{{0, 1}, half}, {{0, 0.5f}, half}}, {true, false}},
        {"just touching", {{{0, 0}, half}, {{1.2f, 0}, half}}, {false, false}},
        {"three stacked",
         {{{0, 0}, half}, {{0, 0.4f}, half}, {{0, 0.8f}, half}},
         {false, true, true}},
        // Same height: one still wins, so one of them reads.
        {"same spot", {{{0, 0}, half}, {{0, 0}, half}}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoveredTags(c.tags), c.covered);
    }
}

class NameTagAvatarTest : public testing::AvatarTest {};

// The real tags: avatars at spawn spacing keep theirs, avatars on top of
// each other do not, and a hidden label has no tag.
TEST_F(NameTagAvatarTest, TagsOfAvatarsFollowTheirNamesAndLabels) {
    match::PlayerController& ann = Spawn(1, {0, 0}, false);
    match::PlayerController& bob = Spawn(2, {1.6f, 0}, false);
    match::PlayerController& cat = Spawn(3, {0.3f, 0.35f}, false);
    ann.SetData("Ann", 0, 0, 0);
    bob.SetData("Bob", 1, 0, 0);
    cat.SetData("Catherine", 2, 0, 0);
    app.Run(0.1);
    ASSERT_TRUE(ann.Tag() && bob.Tag() && cat.Tag());
    EXPECT_GT(cat.Tag()->half.x, ann.Tag()->half.x) << "a longer name, a wider tag";
    EXPECT_EQ(CoveredTags(std::vector{*ann.Tag(), *bob.Tag()}), (std::vector{false, false}));
    EXPECT_EQ(CoveredTags(std::vector{*ann.Tag(), *cat.Tag()}), (std::vector{false, true}));

    cat.SetTagAlpha(0.2f);
    EXPECT_FLOAT_EQ(cat.TagAlpha(), 0.2f);
    cat.GetNode().Find(match::PlayerController::kLabelsPath)->SetActive(false);
    EXPECT_FALSE(cat.Tag());
}

}  // namespace
}  // namespace vexor
