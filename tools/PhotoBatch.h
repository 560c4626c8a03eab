#pragma once
// Runs photo conversions on worker threads (one per core) so that no window waits for them. Rows
// are reported as each photo finishes; the run can be paused (a screensaver show needs the
// machine) and resumed, or cancelled.

#include "core/FreedBlocks.h"
#include "tools/PhotoConvert.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kalimo {

// The largest photo file read (a 10000 × 10000 JPEG stays well below it).
inline constexpr std::uintmax_t kMaxPhotoFileBytes = 200u << 20;

struct PhotoJob {
    std::filesystem::path source;
    std::filesystem::path output;
    // Set when the photo is refused before any work (not a regular file, no output name left):
    // its row says X with this reason.
    std::string refusal = {};
    // The name the row shows when the file's own bytes are not readable text (a name from
    // another code page); empty: the file name.
    std::string displayName = {};
    // Told beside the row (an output name other than the usual one, and why).
    std::string note = {};
};

// The reason of a file that is a picture of a format not read.
inline constexpr const char* kUnsupportedFormat = "不支持的格式";

// Why a photo was not used, in the words the user reads.
enum class SkipReason { None, TooSmall, TooLarge, Unreadable, UnknownFormat, NotSaved };

struct PhotoRow {
    int index = 0;              // in the job list, 0-based
    std::string name;           // the source's file name
    int sourceWidth = 0, sourceHeight = 0;   // 0 when unknown
    int outWidth = 0, outHeight = 0;
    bool ok = false;
    bool writeFailed = false;   // converted, but the output could not be written
    std::string error;
    SkipReason skip = SkipReason::None;   // when !ok
    std::string note;           // the job's note
    std::string outputName;     // the file name written (or that would have been)
};

// "%d * %d", or empty for an unknown size.
std::string sizeText(int width, int height);
// "√" or "X".
const char* statusText(bool ok);
// "图片太小", "图片过大", "无法读取", "不支持的格式", "无法保存"; empty for None.
const char* skipText(SkipReason reason);
// "<name>：<reason>" for a row that was not used (the detail after it for the unreadable ones).
std::string skippedLine(const PhotoRow& row);

// Gives every job an output that no other job of the list writes, before any worker starts: two
// workers writing one file would lose a photo. Names are compared without regard to ASCII letter
// case ("DUP.JPG" and "DUP.jpg" both make "T__DUP.jpg", and a FAT stick or a Windows share holds
// only one of "T__DUP.jpg" and "T__dup.jpg"). The first job in list order keeps its name; a later
// one gets "<stem>_2<ext>", "<stem>_3<ext>" … (a name no other job has), with a note, or is
// refused when none is left.
void claimOutputs(std::vector<PhotoJob>& jobs);

// One job from start to end: reads the source (a regular file only), converts it and writes the
// output atomically (a failure leaves an older output as it was). No intermediate file.
PhotoRow convertPhotoFile(const PhotoJob& job, const ConvertOptions& options);

class PhotoBatch {
public:
    // Called on a worker thread for each finished photo, in any order.
    using RowCallback = std::function<void(const PhotoRow&)>;

    // workers = 0: one per core.
    PhotoBatch(std::vector<PhotoJob> jobs, ConvertOptions options, RowCallback onRow, int workers = 0);
    ~PhotoBatch();  // cancels and waits
    PhotoBatch(const PhotoBatch&) = delete;
    PhotoBatch& operator=(const PhotoBatch&) = delete;

    void start();
    // A paused run finishes the photos in hand and starts no other until resume().
    void pause();
    void resume();
    bool paused() const { return paused_.load(); }
    // Starts no further photo; rows of photos in hand are still reported.
    void cancel();
    // Blocks until every worker has ended.
    void wait();
    bool finished() const { return finishedWorkers_.load() == workerCount_; }
    int total() const { return int(jobs_.size()); }
    int done() const { return done_.load(); }

private:
    void work();

    std::vector<PhotoJob> jobs_;
    ConvertOptions options_;
    RowCallback onRow_;
    int workerCount_;
    std::vector<std::thread> threads_;
    std::atomic<int> next_{0};
    std::atomic<int> done_{0};
    std::atomic<int> finishedWorkers_{0};
    std::atomic<bool> paused_{false};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<KeepFreedBlocks> keepBlocks_;   // while workers run
};

}  // namespace kalimo
