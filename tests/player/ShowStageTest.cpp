#include "player/PlayerStage.h"

#include <gtest/gtest.h>

#include <thread>

namespace kalimo {
namespace {

TEST(ShowStageTest, MovesOnlyFromTheStageItIsIn) {
    ShowStage stage;
    EXPECT_FALSE(stage.advance(kStageLoading, kStageLoaded));
    EXPECT_EQ(stage.load(), kStageIdle);
    EXPECT_TRUE(stage.advance(kStageIdle, kStageLoading));
    EXPECT_TRUE(stage.advance(kStageLoading, kStageLoaded));
    // A step that saw "loading" comes too late once the stage moved on.
    EXPECT_FALSE(stage.advance(kStageLoading, kStageFailed));
    EXPECT_EQ(stage.load(), kStageLoaded);
}

TEST(ShowStageTest, EndingFollowsWhateverStageThereIs) {
    for (const std::uint8_t from : {kStageIdle, kStageLoading, kStageFailed, kStageLoaded, kStagePlaying}) {
        ShowStage stage;
        stage.advance(kStageIdle, from);
        EXPECT_TRUE(stage.end()) << int(from);
        EXPECT_EQ(stage.load(), kStageEnding) << int(from);
        EXPECT_FALSE(stage.end()) << int(from);
    }
}

TEST(ShowStageTest, AWaiterWakesWhenTheStageMovesAndOtherwiseGivesUp) {
    ShowStage stage;
    EXPECT_FALSE(stage.waitFor(kStagePlaying, 0));
    EXPECT_FALSE(stage.waitFor(kStagePlaying, 5));
    EXPECT_EQ(stage.waitWhile(kStageIdle, 5), kStageIdle);
    EXPECT_TRUE(stage.waitFor(kStageIdle, 0));

    // The waits are bounded far beyond the test's time: only a wake-up lets them return true.
    std::thread render([&stage] {
        stage.advance(kStageIdle, kStageLoading);
        stage.advance(kStageLoading, kStageLoaded);
        stage.advance(kStageLoaded, kStagePlaying);
    });
    EXPECT_TRUE(stage.waitFor(kStagePlaying, 60000));
    render.join();
    std::thread window([&stage] { stage.end(); });
    EXPECT_EQ(stage.waitWhile(kStagePlaying, 60000), kStageEnding);
    window.join();
}

}  // namespace
}  // namespace kalimo
