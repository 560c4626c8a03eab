#include "download/FileFetch.h"

#include "platform/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

// Received data is gathered and written in large blocks, so that a transfer touches the disk
// rarely.
constexpr std::size_t kWriteBlock = 1u << 20;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

class FileSink final : public TransferSink {
public:
    FileSink(const fs::path& target, FetchProgress& progress)
        : target_(target), temp_(temporaryFor(target)), progress_(progress) {}
    ~FileSink() override { discard(); }

    bool begin(int status, std::int64_t length) override {
        if (status != 200) return refuse("HTTP status " + std::to_string(status));
        if (length <= 0) return refuse(length == 0 ? "empty file" : "no Content-Length");
        total_ = length;
        progress_.sizeKnown(length);
        struct stat st {};
        if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == length) {
            skipped_ = true;
            return false;
        }
        // A leftover temporary (or anything planted under its name) goes first; the new one is
        // created exclusively, never through a link.
        ::unlink(temp_.c_str());
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ < 0) return refuse(errnoText("cannot create the temporary file"));
        tempMade_ = true;
        buffer_.reserve(kWriteBlock);
        return true;
    }

    bool data(const char* bytes, std::size_t size) override {
        if (progress_.cancelled()) {
            cancelled_ = true;
            return false;
        }
        if (received_ + static_cast<std::int64_t>(size) > total_) return refuse("longer than announced");
        buffer_.insert(buffer_.end(), bytes, bytes + size);
        received_ += static_cast<std::int64_t>(size);
        if (buffer_.size() >= kWriteBlock && !flush()) return false;
        progress_.received(received_);
        return true;
    }

    bool cancelled() override {
        if (progress_.cancelled()) cancelled_ = true;
        return cancelled_;
    }

    // After a complete response: every byte written, then renamed over the target.
    FetchResult finish() {
        if (received_ != total_)
            return failed("short body: " + std::to_string(received_) + " of " + std::to_string(total_) + " bytes");
        if (!flush()) return failed(reason_);
        if (::fsync(fd_) != 0) return failed(errnoText("write failed"));
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return failed(errnoText("write failed"));
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return failed(errnoText("cannot replace the file"));
        tempMade_ = false;
        return {FetchOutcome::Done, total_, {}};
    }

    FetchResult failed(std::string reason) {
        discard();
        return {FetchOutcome::Failed, received_, std::move(reason)};
    }

    bool skipped() const { return skipped_; }
    bool wasCancelled() const { return cancelled_; }
    const std::string& reason() const { return reason_; }
    std::int64_t total() const { return total_; }
    std::int64_t received() const { return received_; }

    // Removes the temporary (never the target).
    void discard() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (tempMade_) {
            ::unlink(temp_.c_str());
            tempMade_ = false;
        }
    }

private:
    bool refuse(std::string reason) {
        if (reason_.empty()) reason_ = std::move(reason);
        return false;
    }
    bool flush() {
        std::size_t at = 0;
        while (at < buffer_.size()) {
            ssize_t n = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return refuse(errnoText("write failed"));
            at += static_cast<std::size_t>(n);
        }
        buffer_.clear();
        return true;
    }

    fs::path target_;
    fs::path temp_;
    FetchProgress& progress_;
    int fd_ = -1;
    bool tempMade_ = false;  // the temporary is ours to remove until it has become the target
    std::vector<char> buffer_;
    std::int64_t total_ = 0;
    std::int64_t received_ = 0;
    bool skipped_ = false;
    bool cancelled_ = false;
    std::string reason_;
};

}  // namespace

bool downloadableAddress(std::string_view url) {
    std::size_t lead = url.find_first_not_of(" \t");
    if (lead == std::string_view::npos) return false;
    url.remove_prefix(lead);
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

fs::path temporaryFor(const fs::path& target) {
    fs::path temp = target;
    temp += ".tmp";
    return temp;
}

FetchResult fetchFile(Transfer& transfer, std::string_view url, const fs::path& target, FetchProgress& progress) {
    if (!downloadableAddress(url)) return {FetchOutcome::Failed, 0, "not an http or https address"};
    std::string address(url.substr(url.find_first_not_of(" \t")));
    // A folder, device or FIFO under the name is refused before anything is fetched; a link to a
    // regular file is written through.
    std::string refused;
    const auto resolved = platform::outputTarget(target, &refused);
    if (!resolved) return {FetchOutcome::Failed, 0, refused};
    FileSink sink(*resolved, progress);
    TransferStatus status = transfer.get(address, sink);
    if (sink.skipped()) return {FetchOutcome::Skipped, sink.total(), {}};
    if (sink.wasCancelled() || status.outcome == TransferStatus::Cancelled) {
        sink.discard();
        return {FetchOutcome::Cancelled, sink.received(), "cancelled"};
    }
    switch (status.outcome) {
        case TransferStatus::Complete: return sink.finish();
        case TransferStatus::Stopped:
            return sink.failed(sink.reason().empty() ? "stopped" : sink.reason());
        default:
            return sink.failed(sink.reason().empty() ? status.reason : sink.reason());
    }
}

}  // namespace kalimo
