// The control socket's request reader on arbitrary bytes, as they may arrive in pieces: a request
// is taken only when the bytes are exactly one known word and its line end, a reader never waits
// for more than a request can hold, and a refusal never turns into a request when more comes.
#include "shell/ControlProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kalimo;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const ControlRequestRead whole = readControlRequest(input);
    if (whole.kind == ControlRequestRead::Word) {
        const std::string text = controlWordText(whole.word);
        require(input == text + "\n" || input == text + "\r\n");
    }
    if (whole.kind == ControlRequestRead::NeedMore) {
        require(input.size() <= kMaxControlRequest);
        require(input.find('\n') == std::string_view::npos);
    }
    // The same bytes in pieces: every shorter prefix waits or is refused, and once refused, the
    // whole is refused too.
    bool refusedEarlier = false;
    for (std::size_t n = 0; n < input.size() && n <= kMaxControlRequest + 2; ++n) {
        const ControlRequestRead part = readControlRequest(input.substr(0, n));
        // A word is complete only at the end of the bytes: a prefix that already reads as one
        // means the full input has more after its line end, which must be refused.
        if (part.kind == ControlRequestRead::Word) require(whole.kind == ControlRequestRead::Refused);
        refusedEarlier = refusedEarlier || part.kind == ControlRequestRead::Refused;
    }
    if (refusedEarlier) require(whole.kind == ControlRequestRead::Refused);
    // The parser itself agrees with the reader on complete lines.
    if (!input.empty() && input.back() == '\n' && input.find('\n') == input.size() - 1)
        require(parseControlWord(input).has_value() == (whole.kind == ControlRequestRead::Word));
    return 0;
}
