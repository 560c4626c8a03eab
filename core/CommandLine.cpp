#include "core/CommandLine.h"

namespace kalimo {

std::string commandField(std::string_view text, int n, std::string_view decodeSet) {
    if (n < 1) return {};
    std::string padded(text);
    for (int i = 0; i < 27; ++i) padded += ",0";
    // Only a field ended by a comma is ever taken: past the padding (and for the very last
    // padding field) the result stays empty.
    std::string result;
    std::size_t start = 0;
    for (int step = 1; step <= n; ++step) {
        std::size_t comma = padded.find(',', start);
        if (comma == std::string::npos) break;
        if (step == n) result = padded.substr(start, comma - start);
        start = comma + 1;
    }
    // Only blanks: a caption field may begin with a line break ("##" is turned into CR LF first).
    std::size_t lead = result.find_first_not_of(" \t");
    result.erase(0, lead == std::string::npos ? result.size() : lead);
    for (char& c : result) {
        if (decodeSet.find(c) != std::string_view::npos) c = ',';
        else if (c == '\t') c = ' ';
    }
    return result;
}

}  // namespace kalimo
