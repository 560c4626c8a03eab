#pragma once
// One export running on a thread of its own, for a window: it reads the progress on its timer
// and may cancel. The writer and the song come from the program (platform adapters).

#include "tools/VideoExport.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace kalimo {

class ExportJob {
public:
    ExportJob(ExportOptions options, std::unique_ptr<VideoWriter> writer, std::unique_ptr<SongSource> song);
    // Cancels and waits: a window closed during an export leaves no partial file.
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    void start();
    void cancel() { cancel_ = true; }
    bool running() const { return started_ && !done_; }
    bool done() const { return done_; }
    ExportProgress progress() const;
    // Valid once done().
    ExportResult result() const;
    // 0-100 for a progress bar.
    int percent() const;

private:
    ExportOptions options_;
    std::unique_ptr<VideoWriter> writer_;
    std::unique_ptr<SongSource> song_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    ExportProgress progress_;
    ExportResult result_;
    std::thread thread_;
};

}  // namespace kalimo
