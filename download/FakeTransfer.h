#pragma once
// For tests: a Transfer that plays one scripted response without a network.

#include "download/Transfer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kalimo {

class FakeTransfer final : public Transfer {
public:
    int status = 200;
    std::int64_t contentLength = -1;  // -1: no Content-Length header
    std::vector<std::string> chunks;  // the body as it arrives
    // After the chunks: fail with this reason (a connection cut mid-body), or wait silently
    // until cancelled (a stalled server) when `stallUntilCancelled` is set.
    std::string failAfterChunks;
    bool stallUntilCancelled = false;
    std::atomic<int> calls{0};
    std::string lastUrl;

    TransferStatus get(const std::string& url, TransferSink& sink) override {
        ++calls;
        lastUrl = url;
        if (sink.cancelled()) return {TransferStatus::Cancelled, "cancelled"};
        if (!sink.begin(status, contentLength)) return {TransferStatus::Stopped, {}};
        for (const auto& chunk : chunks) {
            if (sink.cancelled()) return {TransferStatus::Cancelled, "cancelled"};
            if (!sink.data(chunk.data(), chunk.size())) return {TransferStatus::Stopped, {}};
        }
        if (stallUntilCancelled) {
            while (!sink.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return {TransferStatus::Cancelled, "cancelled"};
        }
        if (!failAfterChunks.empty()) return {TransferStatus::Failed, failAfterChunks};
        return {TransferStatus::Complete, {}};
    }
};

}  // namespace kalimo
