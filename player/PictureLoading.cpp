#include "player/PictureLoading.h"

#include "core/FileIO.h"
#include "core/FreedBlocks.h"
#include "formats/AlbumContainer.h"
#include "player/AlbumLoader.h"
#include "player/PlayerEngine.h"
#include "player/ScreenEffects.h"
#include "player/Surface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <deque>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace kalimo {

namespace {

constexpr int kStartPauseMs = 30;
constexpr int kPicturePauseMs = 10;

// Rewrites every pixel of a locked surface through `rule`.
template <typename Rule>
void rewritePixels(Surface& surface, const Rect& area, Rule rule) {
    const Rect r{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, surface.width()),
                 std::min(area.bottom, surface.height())};
    if (r.empty()) return;
    std::ptrdiff_t pitch = 0;
    std::uint16_t* pixels = surface.lock(&pitch);
    if (!pixels) return;
    auto* base = reinterpret_cast<std::uint8_t*>(pixels);
    for (int y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(base + y * pitch);
        for (int x = r.left; x < r.right; ++x) row[x] = rule(row[x]);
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

// Room for one album item at a time, taken from the system and given back whole at the end: the
// heap of a helper thread would keep freed blocks of this size for the rest of the show.
class ItemBuffer {
public:
    ItemBuffer() = default;
    ItemBuffer(const ItemBuffer&) = delete;
    ItemBuffer& operator=(const ItemBuffer&) = delete;
    ~ItemBuffer() { release(); }
    // At least `bytes` bytes (one byte for none), or nullptr when memory is short.
    std::uint8_t* reserve(std::size_t bytes) {
        bytes = std::max<std::size_t>(bytes, 1);
        if (bytes <= size_) return data_;
        release();
        void* m = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        data_ = static_cast<std::uint8_t*>(m);
        size_ = bytes;
        return data_;
    }

private:
    void release() {
        if (data_) ::munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

class Loader {
public:
    Loader(PlayerEngine& engine, const PictureLoadOptions& options) : engine_(engine), options_(options) {}
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    ~Loader() {
        if (file_ >= 0) ::close(file_);
    }

    bool run(std::string& error);

private:
    // One picture to decode into its pool surface.
    struct Job {
        ItemKind kind;
        int number;                      // from 0 within its kind
        const ContainerEntry* entry;
        Surface* surface;
        bool fromTestFile;               // the template author's background override
        bool cleanKeys;                  // an animation picture or a frame picture of mask 0 or 3
        std::atomic<bool> done{false};
        bool ok = false;
    };

    bool running() const { return !options_.saverRunning || options_.saverRunning->load(); }
    void pause(int ms) const {
        if (options_.sleep) options_.sleep(ms);
    }
    bool decode(Job& job, ItemBuffer& buffer) const {
        if (!job.surface) return false;
        bool decoded = false;
        if (job.fromTestFile)
            return job.surface->loadImageFile(options_.appDir / kTestBackgroundFile, &decoded) >= 0 && decoded;
        const std::uint8_t* bytes = readItem(*job.entry, buffer);
        return bytes && job.surface->loadImageBytes(bytes, job.entry->length, &decoded) >= 0 && decoded;
    }
    // One item, read from the album file where the verified directory puts it; nullptr when the
    // file no longer holds it (cut short since) or memory is short.
    const std::uint8_t* readItem(const ContainerEntry& entry, ItemBuffer& buffer) const {
        std::uint8_t* bytes = buffer.reserve(entry.length);
        return bytes && album_->readItemInto(entry, bytes) ? bytes : nullptr;
    }
    // Only where the picture was drawn: the rest of the fresh surface is zero, which both rules
    // keep, and rewriting it would take pages from the system that nothing else needs.
    static void cleanKeys(const Job& job) {
        const Rect area = job.surface->pictureArea();
        if (job.kind == ItemKind::Animation) cleanAnimationKeys(*job.surface, area);
        else cleanFrameKeys(*job.surface, area);
    }
    // The pool's surfaces are fresh: outside what was decoded an animation picture stays zero.
    void narrowExtent(const Job& job) const {
        if (job.kind == ItemKind::Animation) engine_.pool().setAnimationExtent(job.number + 1, job.surface->pictureArea());
    }
    void warm(Surface& surface) const {
        if (const std::size_t bytes = engine_.bytesToWarm(surface)) surface.warm(0, bytes);
    }
    bool jobsFinished() const {
        return std::all_of(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.done.load(std::memory_order_acquire); });
    }
    // Lists the entries of one kind for slots 0 … count-1; `slot` gives the pool surface of the
    // k-th picture (from 0).
    void listKind(ItemKind kind, int count, const std::function<Surface*(int)>& slot);
    // The first failed picture in loading order; false (and *error) when there is one.
    bool allDecoded(std::string& error) const;
    // On the calling thread, in order, with the pauses after every picture and every cleaned surface.
    bool runAlone(std::string& error);
    // On helper threads while the calling thread waits.
    bool runOnHelpers(std::string& error);

    PlayerEngine& engine_;
    const PictureLoadOptions& options_;
    std::deque<Job> jobs_;
    std::vector<Surface*> warm_;   // work surfaces to warm beside the pictures
    // The album's verified directories; its items are read from the open file one at a time, so
    // that the whole file is not held while the pool fills up (it would add its size to the peak).
    std::optional<AlbumContainer> album_;
    int file_ = -1;
};

void Loader::listKind(ItemKind kind, int count,
                      const std::function<Surface*(int)>& slot) {
    std::error_code ec1, ec2;
    const bool useTestBackground = kind == ItemKind::Background &&
                                   std::filesystem::exists(options_.appDir / kTestBackgroundFile, ec1) &&
                                   std::filesystem::exists(options_.appDir / kTestScriptFile, ec2);
    const auto& entries = kind == ItemKind::Photo ? album_->albumEntries() : album_->templateEntries();
    const SceneModel& model = engine_.model();
    int k = 0;
    for (const ContainerEntry& entry : entries) {
        if (k >= count) break;
        if (entry.kind != static_cast<std::uint8_t>(kind)) continue;
        Job& job = jobs_.emplace_back();
        job.kind = kind;
        job.number = k;
        job.entry = &entry;
        job.surface = slot(k);
        job.fromTestFile = k == 0 && useTestBackground;
        if (kind == ItemKind::Animation) {
            job.cleanKeys = true;
        } else if (kind == ItemKind::Frame && k < kMaxFrames) {
            const int mask = model.frames[std::size_t(k)].mask;
            job.cleanKeys = mask == 0 || mask == 3;
        } else {
            job.cleanKeys = false;
        }
        ++k;
    }
}

bool Loader::allDecoded(std::string& error) const {
    // A failed picture fails its kind; the first failure in loading order is the one reported.
    for (const Job& job : jobs_) {
        if (!job.done.load(std::memory_order_acquire)) return true;  // the show ended first
        if (job.ok) continue;
        error = "cannot decode " + std::string(kindName(job.kind)) + " " + std::to_string(job.number + 1);
        return false;
    }
    return true;
}

bool Loader::runAlone(std::string& error) {
    // A failed decode ends the loop of its kind; the following kinds are still decoded.
    std::optional<ItemKind> failedKind;
    ItemBuffer buffer;
    for (Job& job : jobs_) {
        if (!running()) break;
        if (failedKind == job.kind) continue;
        job.ok = decode(job, buffer);
        if (job.ok) narrowExtent(job);
        if (job.ok && !job.cleanKeys) job.surface->releaseZeroPages();
        job.done.store(true, std::memory_order_release);
        pause(kPicturePauseMs);
        if (!job.ok) failedKind = job.kind;
    }
    returnFreedBlocks();
    for (Surface* surface : warm_) {
        if (!running()) break;
        warm(*surface);
    }
    bool ok = allDecoded(error);
    if (ok && running() && engine_.buildGradientMasks() < 0) {
        error = "cannot build the gradient masks";
        ok = false;
    }
    if (!ok) return false;
    // Animation pictures first, then frame pictures, as they were listed.
    for (const Job& job : jobs_) {
        if (!running()) break;
        if (!job.cleanKeys || !job.done.load()) continue;
        cleanKeys(job);
        if (job.ok) job.surface->releaseZeroPages();
        pause(kPicturePauseMs);
    }
    return true;
}

bool Loader::runOnHelpers(std::string& error) {
    // The helpers run at ordinary priority, so the window's thread keeps its share of the machine
    // without the pauses; the calling thread (raised above both) only waits. Each picture's keys
    // are cleaned by the helper that decoded it, while its pixels are still in the cache. The
    // particle sheet and the gradient masks, the longest single pieces, go first.
    std::atomic<std::size_t> next{0}, nextWarm{0};
    std::atomic<int> sheetStatus{kSurfaceOk}, maskStatus{kSurfaceOk};
    const int helpers = std::clamp(int(std::thread::hardware_concurrency()), 1, 2);
    {
        std::vector<std::jthread> threads;
        for (int h = 0; h < helpers; ++h) {
            threads.emplace_back([&, h] {
                if (h == 0 && options_.particleSheet) sheetStatus = loadParticleSheet(engine_);
                if (h == helpers - 1) maskStatus = engine_.buildGradientMasks();
                ItemBuffer buffer;
                while (running()) {
                    const std::size_t i = next.fetch_add(1);
                    if (i >= jobs_.size()) break;
                    Job& job = jobs_[i];
                    job.ok = decode(job, buffer);
                    if (job.ok) narrowExtent(job);
                    if (job.ok && job.cleanKeys) cleanKeys(job);
                    if (job.ok) job.surface->releaseZeroPages();
                    job.done.store(true, std::memory_order_release);
                }
                // Then the work surfaces, so that no frame waits for the system's pages; first the
                // decoders' freed blocks go back, or they would add to the show's peak meanwhile.
                // How much of an animation cache is needed is known once every picture is decoded.
                returnFreedBlocks();
                while (running()) {
                    const std::size_t i = nextWarm.fetch_add(1);
                    if (i >= warm_.size()) break;
                    if (engine_.isAnimationCache(*warm_[i]))
                        while (running() && !jobsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    warm(*warm_[i]);
                }
            });
        }
    }  // the calling thread sleeps in the joins; a helper stops at its next picture once the show ends
    if (!allDecoded(error)) return false;
    if (sheetStatus < 0) {
        error = "cannot draw the particle sheet";
        return false;
    }
    if (running() && maskStatus < 0) {
        error = "cannot build the gradient masks";
        return false;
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
    {
        // Verified and read through one open file: a file put in its place afterwards is never
        // read instead, and only the directories are read before the pictures.
        FileReadStatus status;
        file_ = platform::openRegularFile(options_.albumPath, nullptr, &status);  // the size is checked below
        if (file_ < 0) {
            error = cannotRead(options_.albumPath, status);
            return false;
        }
        album_ = AlbumContainer::readDirectories(file_, ContainerType::Album, &reason);
        if (!album_) {
            error = reason.empty() ? "cannot read " + options_.albumPath.string() : reason;
            return false;
        }
    }

    const SceneModel& model = engine_.model();
    // Pictures are numbered from 1 in the script, photos from 0.
    listKind(ItemKind::Background, std::min<int>(model.bgCount, pool.backgroundCount()),
             [&](int k) { return pool.backgroundPicture(k + 1); });
    listKind(ItemKind::Animation, std::min<int>(model.animationCount, pool.animationCount()),
             [&](int k) { return pool.animationPicture(k + 1); });
    listKind(ItemKind::Frame, std::min<int>(model.frameCount, pool.frameCount()),
             [&](int k) { return pool.framePicture(k + 1); });
    listKind(ItemKind::Photo, std::min<int>(model.photoCount, pool.photoCount()),
             [&](int k) { return pool.photo(k); });

    warm_ = engine_.surfacesToWarm();
    // The animation caches last: they wait for the pictures.
    std::stable_partition(warm_.begin(), warm_.end(), [&](const Surface* s) { return !engine_.isAnimationCache(*s); });

    bool ok;
    if (options_.helperThreads) {
        ok = runOnHelpers(error);
    } else {
        if (options_.particleSheet && loadParticleSheet(engine_) < 0) {
            error = "cannot draw the particle sheet";
            return false;
        }
        ok = runAlone(error);
    }
    if (!ok) return false;
    if (!running()) {
        error = "the show ended while loading";
        return false;
    }
    return true;
}

}  // namespace

void cleanAnimationKeys(Surface& surface) { cleanAnimationKeys(surface, surface.bounds()); }
void cleanFrameKeys(Surface& surface) { cleanFrameKeys(surface, surface.bounds()); }

void cleanAnimationKeys(Surface& surface, const Rect& area) {
    rewritePixels(surface, area, [](std::uint16_t p) -> std::uint16_t {
        return (blue5(p) > 28 && green6(p) > 57 && red5(p) >= 29) ? 0xFFFF : p;
    });
}

void cleanFrameKeys(Surface& surface, const Rect& area) {
    rewritePixels(surface, area, [](std::uint16_t p) -> std::uint16_t {
        if (blue5(p) <= 2 && green6(p) <= 5 && red5(p) <= 2) return 0x0000;
        if (blue5(p) >= 28 && green6(p) >= 57 && red5(p) >= 28) return 0xFFFF;
        return p;
    });
}

bool loadPictures(PlayerEngine& engine, const PictureLoadOptions& options, std::string* error) {
    std::string reason;
    const bool ok = Loader(engine, options).run(reason);
    returnFreedBlocks();  // nothing more is decoded
    if (ok) return true;
    engine.pool().release();
    if (error) *error = reason;
    return false;
}

}  // namespace kalimo
