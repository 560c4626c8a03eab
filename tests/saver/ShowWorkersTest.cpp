// The workers a role owns: started on the role's context, stopped and joined when it ends.

#include "saver/ShowWorkers.h"

#include "core/ConfigStore.h"
#include "platform/audio/SdlMpg123Audio.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace kalimo {
namespace {
using namespace std::chrono_literals;

TEST(ShowWorkers, StartOnTheContextAndAreJoinedWhenTheRoleEnds) {
    test::TempDir dir;
    AppContext ctx;
    setPaths(ctx, dir.path());
    RecordingProcess process;  // outlives the workers
    std::uint32_t lastBeat = 0;
    {
        ShowWorkers workers(ctx);
        ASSERT_TRUE(workers.startMusicWorker(&platform::makeSystemAudio));
        ASSERT_TRUE(workers.startTaskWorker(process, &platform::makeSystemAudio));
        ASSERT_TRUE(workers.startLoadThread());
        ASSERT_NE(workers.loader(), nullptr);
        MusicControl& control = *workers.music.control;
        std::uint32_t firstBeat = 0;
        for (int i = 0; i < 100 && (firstBeat = control.heartbeat) == 0; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_NE(firstBeat, 0u);
        for (int i = 0; i < 100 && ConfigStore(ctx.configFile).readString("CONFIG", "UPDATE_TIME").empty(); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(ConfigStore(ctx.configFile).readString("CONFIG", "UPDATE_TIME").empty());

        // No quit flag: the role's end alone stops them.
        workers.stop();
        EXPECT_EQ(workers.loader(), nullptr);
        EXPECT_EQ(workers.music.musicWorker, nullptr);
        EXPECT_EQ(workers.music.taskWorker, nullptr);
        lastBeat = control.heartbeat;
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(control.heartbeat, lastBeat);  // the music worker has left its loop
        workers.stop();  // a second stop, and the destructor's, find nothing left to do
    }
    EXPECT_EQ(ctx.quitFlag.load(), 0);
}

}  // namespace
}  // namespace kalimo
