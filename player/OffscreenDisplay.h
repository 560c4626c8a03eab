#pragma once
// A display without a window: `present` keeps a copy of the frame, for tests and for rendering
// shows to files.

#include "player/Display.h"

#include <filesystem>
#include <functional>
#include <mutex>

namespace kalimo {

class OffscreenDisplay final : public Display {
public:
    OffscreenDisplay() = default;
    ~OffscreenDisplay() override;

    void updateBounds() override;
    int present() override;

    // How many frames were presented since createWindowed.
    int framesPresented() const;
    // A copy of the last presented frame; nullptr before the first present.
    std::unique_ptr<Surface> lastFrame() const;
    // Lends the last presented frame to `use` without a copy (the display stays locked meanwhile);
    // false before the first present, else what `use` returns.
    bool withLastFrame(const std::function<bool(const Surface&)>& use) const;
    // The last presented frame as a JPEG file (written atomically).
    int saveLastFrame(const std::filesystem::path& file, int quality = 90) const;

private:
    int openOutput(int width, int height) override;
    void closeOutput() override;

    mutable std::mutex mutex_;
    std::unique_ptr<Surface> front_;
    int frames_ = 0;
};

}  // namespace kalimo
