#pragma once
// Whether this system can play MP3 at all: a copy of the probe song "David.ta_" from the program
// directory is opened, measured, played and closed once. Without the probe song MP3 is assumed to
// work.

#include "saver/AudioService.h"
#include "saver/MusicControl.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo {

inline constexpr char kProbeSongName[] = "David.ta_";

struct Mp3ProbeResult {
    bool available = true;
    bool probed = false;   // false when the probe song is absent
    // What to tell the user, one message box each (caption "提示", warning icon).
    std::vector<std::string> messages;
};

// Runs the probe, sets control.mp3Available and returns what to show.
Mp3ProbeResult runMp3Probe(const std::filesystem::path& programDir, AudioService& audio, MusicControl& control);

}  // namespace kalimo
