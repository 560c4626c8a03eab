#include "core/TextCodec.h"

#include <iconv.h>

#include <cerrno>

namespace kalimo {
namespace {

// Converts with iconv; on an invalid or incomplete sequence writes `replacement` and skips one
// input byte, so that damaged text never stops the conversion.
std::string convertWith(iconv_t cd, std::string_view in, std::string_view replacement) {
    std::string out;
    if (in.empty()) return out;
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 3 / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, size_t(dst - buffer));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip the offending byte.
            out.append(replacement);
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, size_t(dst - buffer));
    return out;
}

std::string convert(std::string_view in, const char* to, const char* from, std::string_view replacement) {
    if (in.empty()) return {};
    iconv_t cd = iconv_open(to, from);
    std::string out = convertWith(cd, in, replacement);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return out;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string gbToUtf8(std::string_view gb) {
    if (isAscii(gb)) return std::string(gb);
    return convert(gb, "UTF-8", "GB18030", kReplacement);
}

GbDecoder::GbDecoder() : cd_(iconv_open("UTF-8", "GB18030")) {}

GbDecoder::~GbDecoder() {
    if (cd_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(cd_));
}

std::string GbDecoder::operator()(std::string_view gb) {
    if (isAscii(gb)) return std::string(gb);
    return convertWith(static_cast<iconv_t>(cd_), gb, kReplacement);
}

std::string utf8ToGb(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return convert(utf8, "GB18030", "UTF-8", "?");
}

}  // namespace kalimo
