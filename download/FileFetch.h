#pragma once
// One download into a file, with the worker's rules: http or https only; the final response must
// be 200 with a non-zero Content-Length; a file already there with that size counts as done
// without a transfer; the body goes into a temporary beside the target ("NAME.tmp") that replaces
// the target only when every announced byte was received and written. A failure or a cancel
// removes only the temporary, so the copy the user had stays.

#include "download/Transfer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kalimo {

// What the transfer reports to its owner while it runs (the worker's slot, or the tool).
class FetchProgress {
public:
    virtual ~FetchProgress() = default;
    virtual void sizeKnown(std::int64_t totalBytes) { (void)totalBytes; }
    virtual void received(std::int64_t doneBytes) { (void)doneBytes; }
    virtual bool cancelled() { return false; }
};

enum class FetchOutcome { Done, Skipped, Failed, Cancelled };

struct FetchResult {
    FetchOutcome outcome = FetchOutcome::Failed;
    std::int64_t bytes = 0;  // bytes of the file (Done, Skipped) or received so far
    std::string reason;      // why it failed
};

// True for an address that begins (after blanks) with "http://" or "https://", in any letter case.
bool downloadableAddress(std::string_view url);

// The temporary a transfer into `target` writes.
std::filesystem::path temporaryFor(const std::filesystem::path& target);

FetchResult fetchFile(Transfer& transfer, std::string_view url, const std::filesystem::path& target,
                      FetchProgress& progress);

}  // namespace kalimo
