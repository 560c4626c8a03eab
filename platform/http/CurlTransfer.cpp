#include "platform/http/CurlTransfer.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace kalimo::platform {

namespace {

struct Call {
    TransferSink* sink = nullptr;
    CURL* handle = nullptr;
    bool begun = false;
    bool stopped = false;    // the sink refused
    bool cancelled = false;
    std::int64_t received = 0;
    // Stall watch: the last time a byte arrived.
    std::chrono::steady_clock::time_point lastByte;
    int stallLimitMs = 30000;
    bool stalled = false;
    // Slow watch: bytes (headers and body) since the window began.
    std::int64_t flowed = 0;
    std::int64_t windowStartBytes = 0;
    std::chrono::steady_clock::time_point windowStart;
    int lowSpeedBytesPerSecond = 0;
    int lowSpeedSeconds = 0;
    bool slow = false;

    bool beginOnce() {
        if (begun) return true;
        begun = true;
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (!sink->begin(static_cast<int>(status), static_cast<std::int64_t>(length))) {
            stopped = true;
            return false;
        }
        return true;
    }
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* call = static_cast<Call*>(user);
    size_t bytes = size * count;
    call->lastByte = std::chrono::steady_clock::now();
    call->flowed += std::int64_t(bytes);
    if (!call->beginOnce()) return CURL_WRITEFUNC_ERROR;
    if (!call->sink->data(data, bytes)) {
        call->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    call->received += static_cast<std::int64_t>(bytes);
    return bytes;
}

// Called by libcurl often while data flows and about once a second while it does not, so cancel
// and the stall limit are seen on a silent connection too.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* call = static_cast<Call*>(user);
    if (call->sink->cancelled()) {
        call->cancelled = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - call->lastByte > std::chrono::milliseconds(call->stallLimitMs)) {
        call->stalled = true;
        return 1;
    }
    if (call->lowSpeedSeconds > 0 && now - call->windowStart >= std::chrono::seconds(call->lowSpeedSeconds)) {
        const std::int64_t wanted = std::int64_t(call->lowSpeedBytesPerSecond) * call->lowSpeedSeconds;
        if (call->flowed - call->windowStartBytes < wanted) {
            call->slow = true;
            return 1;
        }
        call->windowStart = now;
        call->windowStartBytes = call->flowed;
    }
    return 0;
}

// Header bytes count as life too: a slow but living server is not a stalled one.
size_t onHeader(char*, size_t size, size_t count, void* user) {
    auto* call = static_cast<Call*>(user);
    call->lastByte = std::chrono::steady_clock::now();
    call->flowed += std::int64_t(size * count);
    return size * count;
}

bool connectFailure(CURLcode code) {
    return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
           code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_OPERATION_TIMEDOUT;
}

}  // namespace

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlTransfer::State {
    CURL* handle = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

CurlTransfer::CurlTransfer(CurlOptions options) : state_(std::make_unique<State>()), options_(options) {
    initCurl();
    state_->handle = curl_easy_init();
}

CurlTransfer::~CurlTransfer() {
    if (state_->handle) curl_easy_cleanup(state_->handle);
}

TransferStatus CurlTransfer::get(const std::string& url, TransferSink& sink) {
    CURL* h = state_->handle;
    if (!h) return {TransferStatus::Failed, "HTTP client unavailable"};
    for (int attempt = 1;; ++attempt) {
        curl_easy_reset(h);
        Call call;
        call.sink = &sink;
        call.handle = h;
        call.stallLimitMs = options_.stallLimitMs;
        call.lastByte = std::chrono::steady_clock::now();
        call.windowStart = call.lastByte;
        call.lowSpeedBytesPerSecond = options_.lowSpeedBytesPerSecond;
        call.lowSpeedSeconds = options_.lowSpeedSeconds;
        state_->error[0] = 0;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeoutMs));
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, state_->error);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &call);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &call);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &call);
        CURLcode code = curl_easy_perform(h);

        if (call.cancelled) return {TransferStatus::Cancelled, "cancelled"};
        if (call.stopped) return {TransferStatus::Stopped, {}};
        if (call.stalled) return {TransferStatus::Failed, "no data for " + std::to_string(options_.stallLimitMs / 1000) + " s"};
        if (call.slow)
            return {TransferStatus::Failed, "slower than " + std::to_string(options_.lowSpeedBytesPerSecond) + " bytes/s for " +
                                                std::to_string(options_.lowSpeedSeconds) + " s"};
        if (code == CURLE_OK) {
            // A response without a body (zero length, or a status without one) still has its say.
            if (!call.beginOnce()) return {TransferStatus::Stopped, {}};
            return {TransferStatus::Complete, {}};
        }
        bool nothingYet = !call.begun && call.received == 0;
        if (nothingYet && connectFailure(code) && attempt < options_.connectAttempts) {
            // Wait between attempts, still listening to cancel.
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.retryPauseMs);
            while (std::chrono::steady_clock::now() < until) {
                if (sink.cancelled()) return {TransferStatus::Cancelled, "cancelled"};
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            continue;
        }
        std::string reason = state_->error[0] ? state_->error : curl_easy_strerror(code);
        return {TransferStatus::Failed, reason};
    }
}

}  // namespace kalimo::platform
