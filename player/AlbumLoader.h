#pragma once
// Album loading, first step: verifies an album file, reads its scene script and crop table into
// the SceneModel, extracts its song for the music player, and decides for every screen which
// slide and which photos it shows. The pictures are decoded later by the render thread
// (player/PictureLoading.h).

#include "formats/SceneModel.h"
#include "formats/SceneScript.h"
#include "player/PlayerEngine.h"

#include <filesystem>
#include <string>

namespace kalimo {


// Files of the program directory the loader reads or writes (fixed names only).
inline constexpr const char* kTestScriptFile = "ScreenSave_Test.ini";       // template author's override
inline constexpr const char* kTestBackgroundFile = "ScreenSave_Test_BG.jpg"; // its background 1
inline constexpr const char* kSceneScriptFile = "ScreenSave.ini";
inline constexpr const char* kCropTableFileName = "Photo.ini";
inline constexpr const char* kAlbumMusicFile = "TempAlbumMp3.mp3";

struct AlbumLoadSettings {
    std::filesystem::path albumPath;
    std::filesystem::path appDir;       // program directory
    bool musicOn = false;               // MUSIC
    bool albumMusicOn = false;          // ALBUM_MUSIC
    bool photoRandom = false;           // PHOTO_RAND
    int photoFrames = 120;              // display length of one slide photo: P_TIME × 60 + 60
    int outputWidth = 1024;
    int outputHeight = 768;
    RandomSource random;                // empty = seeded from the clock
    // False for read-only use (rendering a show to files): nothing in appDir is written or
    // removed, so a show playing meanwhile keeps its song. The override script is still read.
    bool extractToProgramDir = true;
};

// Display length of one slide photo for a photo-time setting (index of the photo-time list).
inline int photoFramesFor(int photoTimeIndex) { return photoTimeIndex * 60 + 60; }

struct AlbumLoadInfo {
    bool albumFlag = false;             // header byte 151 is 1
    bool testScript = false;            // ScreenSave_Test.ini replaced the stored script
    bool musicWritten = false;          // TempAlbumMp3.mp3 was written
    int screensBuilt = 0;               // screens given photos (the closing screen not counted)
};

// Fills `model` from the album. False (with a reason in *error) when the file cannot be read,
// is larger than 80 MiB or fails its checks; the model is then left as it was.
//
// The scene script and the crop table are read from memory: no "ScreenSave.ini" or "Photo.ini"
// is left in the program directory (stale ones are removed). "ScreenSave_Test.ini" in the program
// directory replaces the stored script. "TempAlbumMp3.mp3" is removed, then written again when
// both music settings are on and the album carries a song.
bool loadAlbumModel(const AlbumLoadSettings& settings, SceneModel& model, AlbumLoadInfo* info = nullptr,
                    std::string* error = nullptr);

// loadAlbumModel into the engine's model, then the engine is put on screen 0 (nothing running
// yet) for the picture-loading step and prepareScenes that follow.
inline bool loadAlbum(PlayerEngine& engine, const AlbumLoadSettings& settings, AlbumLoadInfo* info = nullptr,
                      std::string* error = nullptr) {
    EngineState& state = engine.state();
    state.screenFrame = kNoFrame;
    if (!loadAlbumModel(settings, engine.model(), info, error)) return false;
    state.currentScreen = 0;
    state.slideFrame = kNoFrame;
    engine.startScreen(0);
    return true;
}

// The scene offset: where the authored 1024×768 stage lies on the output.
SceneContext sceneContextFor(int outputWidth, int outputHeight, RandomSource random);

}  // namespace kalimo
