#pragma once
// Comma-separated fields, as used by the command line and by every comma list of the system.

#include <string>
#include <string_view>

namespace kalimo {

// Field n (1 = first) of a comma-separated text. Missing fields read as "0" (the text is treated
// as if followed by twenty-seven fields "0"); leading blanks are dropped; every character of
// `decodeSet` becomes ','; tabs become blanks. n < 1 gives an empty text.
std::string commandField(std::string_view text, int n, std::string_view decodeSet);

}  // namespace kalimo
