#pragma once
// Text inside the program is UTF-8; text inside files (INI files, scene scripts, crop tables,
// playlists, captions) is GB18030, a superset of GBK. Convert only at the file boundary.

#include <string>
#include <string_view>

namespace kalimo {

// GB18030 bytes to UTF-8. Undecodable bytes become U+FFFD; never fails.
std::string gbToUtf8(std::string_view gb);

// UTF-8 to GB18030 (which covers all of Unicode). Invalid UTF-8 bytes become '?'.
std::string utf8ToGb(std::string_view utf8);

// gbToUtf8 for many small pieces (the lines of a file): one converter kept open for all of them.
class GbDecoder {
public:
    GbDecoder();
    ~GbDecoder();
    GbDecoder(const GbDecoder&) = delete;
    GbDecoder& operator=(const GbDecoder&) = delete;
    std::string operator()(std::string_view gb);

private:
    void* cd_;
};

}  // namespace kalimo
