#include "tools/PhotoBatch.h"

#include "core/FileIO.h"
#include "tools/PhotoDecode.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace kalimo {
namespace fs = std::filesystem;

std::string sizeText(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%d * %d", width, height);
    return text;
}

const char* statusText(bool ok) { return ok ? "√" : "X"; }

const char* skipText(SkipReason reason) {
    switch (reason) {
        case SkipReason::TooSmall: return "图片太小";
        case SkipReason::TooLarge: return "图片过大";
        case SkipReason::Unreadable: return "无法读取";
        case SkipReason::UnknownFormat: return kUnsupportedFormat;
        case SkipReason::NotSaved: return "无法保存";
        case SkipReason::None: break;
    }
    return "";
}

std::string skippedLine(const PhotoRow& row) {
    std::string line = row.name + "：" + skipText(row.skip);
    if (row.skip == SkipReason::TooSmall || row.skip == SkipReason::TooLarge) {
        if (row.sourceWidth > 0) line += "（" + sizeText(row.sourceWidth, row.sourceHeight) + "）";
    } else if (row.skip != SkipReason::UnknownFormat && !row.error.empty()) {
        line += "（" + row.error + "）";
    }
    return line;
}

namespace {

std::string foldAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

void claimOutputs(std::vector<PhotoJob>& jobs) {
    // Every name a job would take on its own is spoken for, so that a renamed photo never takes
    // the usual name of a later one.
    std::set<std::string> usual, taken;
    for (const auto& job : jobs)
        if (job.refusal.empty()) usual.insert(foldAscii(job.output.string()));
    for (auto& job : jobs) {
        if (!job.refusal.empty()) continue;
        const std::string key = foldAscii(job.output.string());
        if (taken.insert(key).second) continue;
        const std::string stem = job.output.stem().string(), ext = job.output.extension().string();
        bool claimed = false;
        for (int n = 2; n <= 999 && !claimed; ++n) {
            const fs::path other = job.output.parent_path() / (stem + "_" + std::to_string(n) + ext);
            const std::string otherKey = foldAscii(other.string());
            if (usual.count(otherKey) || taken.count(otherKey)) continue;
            taken.insert(otherKey);
            job.note = "saved as " + other.filename().string() + " (" + job.output.filename().string() +
                       " is another photo's)";
            job.output = other;
            claimed = true;
        }
        if (!claimed) job.refusal = "no free output name: " + job.output.filename().string() + " is another photo's";
    }
}

PhotoRow convertPhotoFile(const PhotoJob& job, const ConvertOptions& options) {
    PhotoRow row;
    row.name = job.displayName.empty() ? job.source.filename().string() : job.displayName;
    row.note = job.note;
    row.outputName = job.output.filename().string();
    if (!job.refusal.empty()) {
        row.error = job.refusal;
        row.skip = job.refusal == kUnsupportedFormat ? SkipReason::UnknownFormat : SkipReason::Unreadable;
        return row;
    }
    std::error_code ec;
    // A FIFO or device would block the worker or never end.
    if (!fs::is_regular_file(fs::status(job.source, ec))) {
        row.error = "not a regular file";
        row.skip = SkipReason::Unreadable;
        return row;
    }
    auto bytes = readWholeFile(job.source, kMaxPhotoFileBytes);
    if (!bytes) {
        row.error = "cannot read the file";
        row.skip = SkipReason::Unreadable;
        return row;
    }
    ConvertedPhoto photo = convertPhoto(*bytes, options);
    bytes.reset();
    row.sourceWidth = photo.sourceWidth;
    row.sourceHeight = photo.sourceHeight;
    if (!photo.ok) {
        row.error = photo.error;
        if (photo.sizeRefused)
            row.skip = photo.sourceWidth > kMaxConvertSide || photo.sourceHeight > kMaxConvertSide ? SkipReason::TooLarge
                                                                                                     : SkipReason::TooSmall;
        else if (photo.error == kNotAPhoto) row.skip = SkipReason::UnknownFormat;
        // Refused from the header by the decoders' own limits, before any pixel memory.
        else if (std::string_view(photo.error).ends_with("picture too large")) row.skip = SkipReason::TooLarge;
        else row.skip = SkipReason::Unreadable;
        return row;
    }
    if (!writeFileAtomic(job.output, photo.data)) {
        row.error = "cannot write " + job.output.string();
        row.writeFailed = true;
        row.skip = SkipReason::NotSaved;
        return row;
    }
    row.outWidth = photo.outWidth;
    row.outHeight = photo.outHeight;
    row.ok = true;
    return row;
}

PhotoBatch::PhotoBatch(std::vector<PhotoJob> jobs, ConvertOptions options, RowCallback onRow, int workers)
    : jobs_(std::move(jobs)), options_(options), onRow_(std::move(onRow)) {
    if (workers <= 0) workers = int(std::max(1u, std::thread::hardware_concurrency()));
    workerCount_ = std::clamp(workers, 1, std::max(1, int(jobs_.size())));
}

PhotoBatch::~PhotoBatch() {
    cancel();
    wait();
}

void PhotoBatch::start() {
    if (!threads_.empty()) return;
    keepBlocks_.emplace();
    for (int i = 0; i < workerCount_; ++i) threads_.emplace_back([this] { work(); });
}

void PhotoBatch::pause() { paused_.store(true); }

void PhotoBatch::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_.store(false);
    }
    wake_.notify_all();
}

void PhotoBatch::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_.store(true);
    }
    wake_.notify_all();
}

void PhotoBatch::wait() {
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    keepBlocks_.reset();
}

void PhotoBatch::work() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !paused_.load() || cancelled_.load(); });
        }
        if (cancelled_.load()) break;
        const int index = next_.fetch_add(1);
        if (index >= int(jobs_.size())) break;
        PhotoRow row = convertPhotoFile(jobs_[std::size_t(index)], options_);
        row.index = index;
        done_.fetch_add(1);
        if (onRow_) onRow_(row);
    }
    finishedWorkers_.fetch_add(1);
}

}  // namespace kalimo
