#include "tools/ExportJob.h"

#include <algorithm>

namespace kalimo {

ExportJob::ExportJob(ExportOptions options, std::unique_ptr<VideoWriter> writer, std::unique_ptr<SongSource> song)
    : options_(std::move(options)), writer_(std::move(writer)), song_(std::move(song)) {}

ExportJob::~ExportJob() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

void ExportJob::start() {
    if (started_.exchange(true)) return;
    thread_ = std::thread([this] {
        ExportResult r = exportShow(
            options_, *writer_, song_.get(),
            [this](const ExportProgress& p) {
                std::lock_guard lock(mutex_);
                progress_ = p;
            },
            &cancel_);
        {
            std::lock_guard lock(mutex_);
            result_ = std::move(r);
        }
        done_ = true;
    });
}

ExportProgress ExportJob::progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

ExportResult ExportJob::result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

int ExportJob::percent() const {
    const ExportProgress p = progress();
    if (p.framesTotal <= 0) return 0;
    return int(std::clamp<long long>(100LL * p.framesDone / p.framesTotal, 0, 100));
}

}  // namespace kalimo
