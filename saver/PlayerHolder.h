#pragma once
// The holder of the album player of a role that plays shows (ShowWorkers owns it): the engine's
// settings (with the player stage that the window and the render thread hand over through), the
// scene model, and the engine of the current show, empty between shows. The launcher creates the
// engine on the user-interface thread; the render thread draws with it and destroys it when the
// show is over.

#include "formats/SceneModel.h"
#include "player/PlayerEngine.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace kalimo {

struct PlayerHolder {
    PlayerSettings settings;
    // Held by whoever creates, uses or destroys the engine.
    std::mutex mutex;
    std::unique_ptr<SceneModel> model = std::make_unique<SceneModel>();
    std::unique_ptr<PlayerEngine> engine;
    // What the picture-loading step reads; set with the engine.
    std::filesystem::path albumPath;
    std::filesystem::path appDir;
    // loadAlbum accepted the file; without it the pictures are not loaded and the show fails.
    std::atomic<bool> albumLoaded{false};

    // Figures of the current show, for the scripted runs of the tool and the benchmarks.
    std::atomic<std::uint64_t> framesDrawn{0};
    std::atomic<std::int64_t> firstFrameMs{0};  // player clock; 0 before the first frame
    std::atomic<std::int64_t> lastFrameMs{0};
};

}  // namespace kalimo
