#pragma once
// A small playable album and a program folder of its own, for the player host's tests.

#include "core/AppContext.h"
#include "core/Startup.h"
#include "support/TempDir.h"
#include "tests/player/LoaderFixture.h"

#include <string>

namespace kalimo::test {

// One screen of two landscape photos over one background; with `music` the album carries a song.
inline AlbumRecipe smallAlbum(bool music = false) {
    AlbumRecipe s;
    s.script = "[CONFIG]\r\nSCREEN_COUNT=1\r\nBG_COUNT=1\r\nANIMATION_COUNT=1\r\nFRAME_COUNT=1\r\n"
               "[SCREEN_1]\r\nPHOTO_COUNT=2\r\nBG=1\r\nFRAME_COUNT=600\r\n";
    s.backgrounds = {solidJpeg(64, 48, 200, 0, 0)};
    s.animations = {solidJpeg(64, 48, 250, 250, 250)};
    s.frames = {solidJpeg(64, 48, 8, 8, 8)};
    s.photoScales = {0, 0};
    s.photos = {solidJpeg(80, 60, 0, 0, 255), solidJpeg(80, 60, 0, 255, 0)};
    s.music = music;
    return s;
}

// A program folder: the context's paths point into `dir`, with its data folders and a
// configuration holding `config` (lines of section CONFIG).
inline void makeProgramDir(AppContext& ctx, const TempDir& dir, const std::string& config = "") {
    setPaths(ctx, dir.path());
    createDataDirectories(ctx);
    writeText(ctx.configFile, "[CONFIG]\r\n" + config);
}

}  // namespace kalimo::test
