#pragma once
// One HTTP transfer, as the download workers need it. The real one (libcurl) lives in platform/
// and is created by the program; FakeTransfer.h beside this file plays scripted responses in tests.
//
// Rules every implementation keeps: http and https only, redirects followed only to http or https
// (at most 10); the connection is tried up to 3 times, 1 s apart, with a 30 s connect time-out;
// the status and Content-Length given to the sink are those of the final response; when no byte
// arrives for the stall limit the transfer fails; `cancelled()` is asked regularly even while no
// data arrives, so that cancel and quit stop a silent server too.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kalimo {

// Receives one response. Called on the transferring thread.
class TransferSink {
public:
    virtual ~TransferSink() = default;
    // Status code and announced length (-1 when none) of the final response, once, before any
    // data. False stops the transfer (TransferStatus::Stopped).
    virtual bool begin(int status, std::int64_t contentLength) = 0;
    // Some bytes of the body; false stops the transfer.
    virtual bool data(const char* bytes, std::size_t size) = 0;
    // True stops the transfer (TransferStatus::Cancelled).
    virtual bool cancelled() = 0;
};

struct TransferStatus {
    enum Outcome {
        Complete,   // the whole response was received (its length is the sink's business)
        Stopped,    // the sink refused the response or its data
        Cancelled,  // the sink's cancelled() said so
        Failed,     // network, protocol, time-out or stall; see `reason`
    };
    Outcome outcome = Failed;
    std::string reason;
};

class Transfer {
public:
    virtual ~Transfer() = default;
    // One GET of `url` into `sink`. Blocks until the transfer ends.
    virtual TransferStatus get(const std::string& url, TransferSink& sink) = 0;
};

}  // namespace kalimo
