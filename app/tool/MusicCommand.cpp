// kalimo-tool music: play songs from the terminal through the music worker, so that a person can
// hear and check the player.
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "platform/RegularFile.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "saver/CMusicThread.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace kalimo::tool {
namespace {
using namespace std::chrono_literals;

volatile std::sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

std::string clock(std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", ms / 60000, (ms / 1000) % 60);
    return text;
}

// Why a song cannot be played, in words; empty when it can. The worker itself skips such songs
// silently, as the player must; a person at the terminal is told.
std::string songProblem(const std::filesystem::path& song) {
    platform::FileReadStatus status;
    std::uintmax_t size = 0;
    const int fd = platform::openRegularFile(song, &size, &status);
    if (fd < 0) return status.problem == platform::FileReadProblem::Missing ? "no such song" : status.reason();
    // An ID3 version 2 tag (which may hold cover pictures) before the audio.
    unsigned char head[10] = {};
    std::uintmax_t tagBytes = 0;
    if (::read(fd, head, sizeof head) == ssize_t(sizeof head) && head[0] == 'I' && head[1] == 'D' && head[2] == '3' &&
        !((head[6] | head[7] | head[8] | head[9]) & 0x80))
        tagBytes = 10 + ((std::uintmax_t(head[6]) << 21) | (std::uintmax_t(head[7]) << 14) |
                         (std::uintmax_t(head[8]) << 7) | std::uintmax_t(head[9]));
    ::close(fd);
    if (size == 0) return "the file is empty";
    if (tagBytes >= size) return "the ID3 tag claims more bytes than the file holds";
    auto probe = platform::makeSystemAudio();
    const std::uint32_t ms = probe->measureLengthMs(song);
    if (ms == 0) return probe->lastError().empty() ? "no MPEG audio in the file" : probe->lastError();
    // The decoder finds a few frames in almost anything (a WAV file, one frame before garbage);
    // MPEG audio takes at most 40 bytes a millisecond (320 kbit/s). The leading tag aside, a
    // file far larger than its audio is something else.
    const std::uintmax_t audioBytes = std::uintmax_t(ms) * 40 * 2 + (std::uintmax_t(64) << 10);
    if (size - tagBytes > audioBytes) return "only " + std::to_string(ms) + " ms of MPEG audio in " + std::to_string(size) + " bytes";
    return {};
}

constexpr const char* kUsage = "music play [--random] [--volume 0-1000] FILE...  -- play songs through the music worker";

int play(const std::vector<std::string>& args) {
    ToolArgs a(std::vector<std::string>(args.begin() + 1, args.end()), kUsage, {{"--random"}, {"--volume"}});
    auto control = std::make_shared<MusicControl>();
    int volume = 1000;
    a.number("--volume", 0, 1000, volume);
    if (!a) return a.fail();
    control->volume = volume;
    control->randomOrder = a.has("--random");
    if (a.words().empty()) return a.fail("music play: no song given");
    std::vector<std::string> songs;
    for (const auto& word : a.words()) {
        std::error_code ec;
        const auto path = std::filesystem::absolute(word, ec);
        if (const std::string why = songProblem(path); !why.empty()) {
            std::fprintf(stderr, "kalimo-tool: cannot play %s: %s\n", word.c_str(), why.c_str());
            continue;
        }
        songs.push_back(path.string());
    }
    if (songs.empty()) {
        std::fprintf(stderr, "kalimo-tool: music play: nothing could be played\n");
        return 1;
    }
    {
        // The worker fails silently, as the player must; say once why nothing would be heard.
        auto probe = platform::makeSystemAudio();
        if (!probe->open(songs.front())) std::fprintf(stderr, "kalimo-tool: %s\n", probe->lastError().c_str());
    }
    control->setPlaylist(songs);

    auto quit = std::make_shared<std::atomic<int>>(0);
    // No album song here: the path names nothing.
    CMusicThread worker({control, quit, {}, &platform::makeSystemAudio});
    if (!worker.start()) return fail("music play: cannot start the music worker");
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    control->request(MusicCommand::Start);

    std::uint32_t shownStarts = 0, lastSecond = UINT32_MAX;
    while (!interrupted && control->songsFinished < songs.size()) {
        std::this_thread::sleep_for(50ms);
        if (control->songsStarted != shownStarts && control->state == MusicCommand::Playing) {
            shownStarts = control->songsStarted;
            std::printf("> %s%s%s  [%s]\n", control->title().c_str(), control->artist().empty() ? "" : " - ",
                        control->artist().c_str(), clock(control->lengthMs).c_str());
            lastSecond = UINT32_MAX;
        }
        // The worker gave up (nothing playable).
        if (control->state == MusicCommand::Idle && control->pendingRequest() == MusicCommand::Idle) break;
        std::uint32_t second = control->positionMs / 1000;
        if (shownStarts > 0 && second != lastSecond) {
            lastSecond = second;
            std::printf("  %s / %s\n", clock(control->positionMs).c_str(), clock(control->lengthMs).c_str());
        }
        std::fflush(stdout);
    }
    control->request(MusicCommand::Stop);
    *quit = 1;
    std::printf(interrupted ? "interrupted\n" : "done\n");
    if (!interrupted && shownStarts == 0) {
        std::fprintf(stderr, "kalimo-tool: music play: nothing could be played\n");
        return 1;
    }
    return 0;
}

int musicCommand(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "play") return play(args);
    return usageError(args.empty() ? "music: play expected" : "music: unknown subcommand '" + args[0] + "'", kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("music", kUsage, musicCommand);

}  // namespace kalimo::tool
