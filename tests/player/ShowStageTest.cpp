#include "player/PlayerStage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(ShowStageTest, AnInterruptEndsTheWaitsWithoutMovingTheStage) {
    using namespace std::chrono_literals;
    ShowStage stage;
    std::atomic<bool> done{false};
    bool reached = true;
    const auto began = std::chrono::steady_clock::now();
    std::thread waiter([&] {
        reached = stage.waitFor(kStagePlaying, 60000);
        done = true;
    });
    // The waiter may not be waiting yet when an interrupt comes: interrupt until it has returned.
    while (!done) {
        stage.interrupt();
        std::this_thread::sleep_for(1ms);
    }
    waiter.join();
    EXPECT_FALSE(reached);
    EXPECT_EQ(stage.load(), kStageIdle);
    // Far below the wait's own bound: it was the interrupt that ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 30s);
}

}  // namespace
}  // namespace kalimo
