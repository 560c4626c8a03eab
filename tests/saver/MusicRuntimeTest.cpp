// The main role's music workers started on the application context.

#include "saver/MusicRuntime.h"

#include "core/ConfigStore.h"
#include "platform/audio/SdlMpg123Audio.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace kalimo {
namespace {
using namespace std::chrono_literals;

TEST(MusicRuntime, WorkersStartOnTheContextAndEndWithTheQuitFlag) {
    test::TempDir dir;
    AppContext& ctx = app();
    setPaths(ctx, dir.path());
    ASSERT_TRUE(startMusicWorker(ctx, &platform::makeSystemAudio));
    static RecordingProcess process;  // the task worker outlives the test
    ASSERT_TRUE(startTaskWorker(ctx, process, &platform::makeSystemAudio));
    MusicControl& control = *musicRuntime().control;
    std::uint32_t firstBeat = 0;
    for (int i = 0; i < 100 && (firstBeat = control.heartbeat) == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_NE(firstBeat, 0u);
    for (int i = 0; i < 100 && ConfigStore(ctx.configFile).readString("CONFIG", "UPDATE_TIME").empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(ConfigStore(ctx.configFile).readString("CONFIG", "UPDATE_TIME").empty());

    ctx.quitFlag = 1;
    std::this_thread::sleep_for(150ms);
    std::uint32_t lastBeat = control.heartbeat;
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(control.heartbeat, lastBeat);  // the music worker has left its loop
}

}  // namespace
}  // namespace kalimo
