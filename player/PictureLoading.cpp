#include "player/PictureLoading.h"

#include "formats/AlbumContainer.h"
#include "player/AlbumLoader.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"

#include <algorithm>

namespace kalimo {

namespace {

constexpr int kStartPauseMs = 30;
constexpr int kPicturePauseMs = 10;

// Rewrites every pixel of a locked surface through `rule`.
template <typename Rule>
void rewritePixels(Surface& surface, Rule rule) {
    std::ptrdiff_t pitch = 0;
    std::uint16_t* pixels = surface.lock(&pitch);
    if (!pixels) return;
    auto* base = reinterpret_cast<std::uint8_t*>(pixels);
    for (int y = 0; y < surface.height(); ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(base + y * pitch);
        for (int x = 0; x < surface.width(); ++x) row[x] = rule(row[x]);
    }
    surface.unlock();
}

const char* kindName(ItemKind kind) {
    switch (kind) {
    case ItemKind::Background: return "background";
    case ItemKind::Animation: return "animation picture";
    case ItemKind::Frame: return "frame picture";
    default: return "photo";
    }
}

inline int red5(std::uint16_t p) { return p >> 11; }
inline int green6(std::uint16_t p) { return (p >> 5) & 0x3F; }
inline int blue5(std::uint16_t p) { return p & 0x1F; }

class Loader {
public:
    Loader(PlayerEngine& engine, const PictureLoadOptions& options) : engine_(engine), options_(options) {}

    bool run(std::string& error);

private:
    bool running() const { return !options_.saverRunning || options_.saverRunning->load(); }
    void pause(int ms) const {
        if (options_.sleep) options_.sleep(ms);
    }
    // Decodes one picture into a pool surface; false when it cannot be drawn.
    bool decode(Surface* surface, const ContainerEntry& entry, const AlbumContainer& album) {
        if (!surface) return false;
        auto bytes = album.itemBytes(entry);
        bool decoded = false;
        return surface->loadImageBytes(bytes.data(), bytes.size(), &decoded) >= 0 && decoded;
    }
    // Loads the entries of one kind into slots 0 … count-1; false when a picture failed.
    // `slot` gives the pool surface of the k-th picture (from 0).
    bool loadKind(const AlbumContainer& album, ItemKind kind, int count, const std::function<Surface*(int)>& slot,
                  std::string& error);

    PlayerEngine& engine_;
    const PictureLoadOptions& options_;
};

bool Loader::loadKind(const AlbumContainer& album, ItemKind kind, int count,
                      const std::function<Surface*(int)>& slot, std::string& error) {
    std::error_code ec1, ec2;
    const bool useTestBackground = kind == ItemKind::Background &&
                                   std::filesystem::exists(options_.appDir / kTestBackgroundFile, ec1) &&
                                   std::filesystem::exists(options_.appDir / kTestScriptFile, ec2);
    const auto& entries = kind == ItemKind::Photo ? album.albumEntries() : album.templateEntries();
    int k = 0;
    for (const ContainerEntry& entry : entries) {
        if (k >= count || !running()) break;
        if (entry.kind != static_cast<std::uint8_t>(kind)) continue;
        Surface* surface = slot(k);
        bool ok;
        if (k == 0 && useTestBackground) {
            bool decoded = false;
            ok = surface && surface->loadImageFile(options_.appDir / kTestBackgroundFile, &decoded) >= 0 && decoded;
        } else {
            ok = decode(surface, entry, album);
        }
        pause(kPicturePauseMs);
        if (!ok) {
            error = "cannot decode " + std::string(kindName(kind)) + " " + std::to_string(k + 1);
            return false;
        }
        ++k;
    }
    return true;
}

bool Loader::run(std::string& error) {
    pause(kStartPauseMs);
    SurfacePool& pool = engine_.pool();
    pool.releaseMasks();
    if (!pool.created()) {
        error = "the player's surfaces were not created";
        return false;
    }
    std::string reason;
    auto album = AlbumContainer::load(options_.albumPath, ContainerType::Album, &reason);
    if (!album) {
        error = reason.empty() ? "cannot read " + options_.albumPath.string() : reason;
        return false;
    }

    const SceneModel& model = engine_.model();
    bool ok = true;
    // A failed kind ends its own loop only; the first failure is the one reported.
    std::string kindError;
    auto load = [&](ItemKind kind, int count, const std::function<Surface*(int)>& slot) {
        if (!loadKind(*album, kind, count, slot, kindError)) {
            if (ok) error = kindError;
            ok = false;
        }
    };
    // Pictures are numbered from 1 in the script, photos from 0.
    load(ItemKind::Background, std::min<int>(model.bgCount, pool.backgroundCount()),
         [&](int k) { return pool.backgroundPicture(k + 1); });
    load(ItemKind::Animation, std::min<int>(model.animationCount, pool.animationCount()),
         [&](int k) { return pool.animationPicture(k + 1); });
    load(ItemKind::Frame, std::min<int>(model.frameCount, pool.frameCount()),
         [&](int k) { return pool.framePicture(k + 1); });
    load(ItemKind::Photo, std::min<int>(model.photoCount, pool.photoCount()), [&](int k) { return pool.photo(k); });
    album.reset();

    if (ok && running() && engine_.buildGradientMasks() < 0) {
        error = "cannot build the gradient masks";
        ok = false;
    }
    if (!ok) return false;

    for (int i = 1; i <= pool.animationCount() && running(); ++i) {
        if (Surface* s = pool.animationPicture(i)) {
            cleanAnimationKeys(*s);
            pause(kPicturePauseMs);
        }
    }
    for (int i = 1; i <= std::min(pool.frameCount(), kMaxFrames) && running(); ++i) {
        const int mask = model.frames[std::size_t(i - 1)].mask;
        Surface* s = pool.framePicture(i);
        if (s && (mask == 0 || mask == 3)) {
            cleanFrameKeys(*s);
            pause(kPicturePauseMs);
        }
    }
    if (!running()) {
        error = "the show ended while loading";
        return false;
    }
    return true;
}

}  // namespace

void cleanAnimationKeys(Surface& surface) {
    rewritePixels(surface, [](std::uint16_t p) -> std::uint16_t {
        return (blue5(p) > 28 && green6(p) > 57 && red5(p) >= 29) ? 0xFFFF : p;
    });
}

void cleanFrameKeys(Surface& surface) {
    rewritePixels(surface, [](std::uint16_t p) -> std::uint16_t {
        if (blue5(p) <= 2 && green6(p) <= 5 && red5(p) <= 2) return 0x0000;
        if (blue5(p) >= 28 && green6(p) >= 57 && red5(p) >= 28) return 0xFFFF;
        return p;
    });
}

bool loadPictures(PlayerEngine& engine, const PictureLoadOptions& options, std::string* error) {
    std::string reason;
    const bool ok = Loader(engine, options).run(reason);
    if (ok) return true;
    engine.pool().release();
    if (error) *error = reason;
    return false;
}

}  // namespace kalimo
