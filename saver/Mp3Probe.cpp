#include "saver/Mp3Probe.h"

#include "core/FileIO.h"

#include <chrono>
#include <thread>

namespace kalimo {

Mp3ProbeResult runMp3Probe(const std::filesystem::path& programDir, AudioService& audio, MusicControl& control) {
    Mp3ProbeResult result;
    std::error_code ec;
    auto probe = programDir / kProbeSongName;
    if (!std::filesystem::is_regular_file(probe, ec)) {
        control.mp3Available = true;
        return result;
    }
    result.probed = true;
    // Never reuse (and then delete) a file that is already there.
    std::filesystem::path copy;
    for (std::uint32_t tick = musicTickMs();; ++tick) {
        copy = programDir / (std::to_string(tick) + "_m.mp3");
        if (!std::filesystem::exists(copy, ec)) break;
    }
    // Copied through the checked reader: a probe swapped for a FIFO must not hang the check.
    if (auto bytes = readWholeFile(probe, std::uintmax_t(64) << 20)) writeFileAtomic(copy, *bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const std::string base = "系统音频设备不支持MCI功能播放MP3 ";
    auto fail = [&](const char* marks) {
        result.messages.push_back(base + marks + "\n" + audio.lastError());
        result.available = false;
    };
    if (!audio.open(copy)) {
        fail("!");
    } else {
        std::uint32_t length = audio.lengthMs();
        if (length == 0) fail("!!");
        if (!audio.play(0, length)) fail("!!!");
        audio.close();  // cannot fail with this service, so its message never shows
    }
    removeQuietly(copy);
    control.mp3Available = result.available;
    return result;
}

}  // namespace kalimo
