#pragma once
// Comma-separated fields, as used by the command line and by every comma list of the system.

#include <string>
#include <string_view>

namespace kalimo {

// Field n (1 = first) of a comma-separated text. The text is read as if followed by twenty-seven
// fields "0", so a missing field reads as "0"; only a field that a comma ends is taken, so the
// last padding field and anything past it read as empty. Leading blanks and tabs are dropped; then every
// character of `decodeSet` becomes ',' and tabs become blanks. n < 1 gives an empty text.
std::string commandField(std::string_view text, int n, std::string_view decodeSet);

}  // namespace kalimo
