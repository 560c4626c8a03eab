#pragma once
// The download workers' HTTP client: libcurl, one easy handle per transfer object (one per worker).
// Keeps the rules of download/Transfer.h; the system's proxy variables (http_proxy, https_proxy,
// no_proxy) apply as libcurl reads them.

#include "download/Transfer.h"

#include <memory>

namespace kalimo::platform {

struct CurlOptions {
    int connectTimeoutMs = 30000;
    int connectAttempts = 3;
    int retryPauseMs = 1000;
    int stallLimitMs = 30000;  // no byte for this long fails the transfer
    // Fewer bytes than this a second on average over lowSpeedSeconds fails it too: a server that
    // trickles a byte now and then would otherwise hold a worker for ever.
    int lowSpeedBytesPerSecond = 1024;
    int lowSpeedSeconds = 60;
};

class CurlTransfer final : public Transfer {
public:
    explicit CurlTransfer(CurlOptions options = {});
    ~CurlTransfer() override;
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    TransferStatus get(const std::string& url, TransferSink& sink) override;

private:
    struct State;
    std::unique_ptr<State> state_;
    CurlOptions options_;
};

// Call once before any thread creates a transfer (libcurl's global set-up is not thread-safe).
void initCurl();

}  // namespace kalimo::platform
