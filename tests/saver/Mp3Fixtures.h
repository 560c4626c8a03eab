#pragma once
// Real MP3 files made with sox and lame for the music tests.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kalimo::test {

inline std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        auto candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

struct ToneOptions {
    double seconds = 2.0;
    int rate = 44100;
    int channels = 2;
    int frequency = 440;
    bool lameHeader = true;  // the Xing/LAME frame that carries the exact length
    std::string title = {};  // ID3 version 1 tag when title or artist is set
    std::string artist = {};
    double amplitude = 0.8;
};

// Makes `name` in `dir`: a sine tone encoded by lame. Fails the test when the tools are missing.
inline std::filesystem::path makeMp3(const std::filesystem::path& dir, const std::string& name,
                                     const ToneOptions& o = {}) {
    std::string sox = findProgram("sox"), lame = findProgram("lame");
    EXPECT_FALSE(sox.empty() || lame.empty()) << "sox and lame are needed (scripts/deps.txt)";
    auto wav = dir / (name + ".wav");
    auto mp3 = dir / name;
    auto r = runProgram(sox, {"-n", "-r", std::to_string(o.rate), "-c", std::to_string(o.channels), "-b", "16",
                              wav.string(), "synth", std::to_string(o.seconds), "sine", std::to_string(o.frequency),
                              "vol", std::to_string(o.amplitude)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> args{"--quiet", "-b", "128"};
    if (!o.lameHeader) args.push_back("-t");
    if (!o.title.empty() || !o.artist.empty()) {
        args.insert(args.end(), {"--id3v1-only", "--tt", o.title, "--ta", o.artist});
    }
    args.insert(args.end(), {wav.string(), mp3.string()});
    r = runProgram(lame, args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::filesystem::remove(wav);
    return mp3;
}

}  // namespace kalimo::test
