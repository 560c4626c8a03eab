#include "saver/SongTag.h"

#include "core/TextCodec.h"
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalimo {
namespace {

constexpr std::size_t kTagSize = 128;

std::string tagText(std::string_view field) {
    std::size_t nul = field.find('\0');
    return gbToUtf8(field.substr(0, nul));
}

// Drops the last `count` characters of UTF-8 text without splitting one.
std::string dropLastChars(std::string text, std::size_t count) {
    while (count > 0 && !text.empty()) {
        std::size_t i = text.size() - 1;
        while (i > 0 && (std::uint8_t(text[i]) & 0xC0) == 0x80) --i;
        text.resize(i);
        --count;
    }
    return text;
}

}  // namespace

SongTag parseSongTag(std::string_view last128) {
    SongTag tag;
    if (last128.size() != kTagSize || last128.substr(0, 3) != "TAG") return tag;
    tag.present = true;
    tag.title = tagText(last128.substr(3, 30));
    tag.artist = tagText(last128.substr(33, 30));
    return tag;
}

SongTag readSongTag(const std::filesystem::path& file) {
    std::uintmax_t size = 0;
    int fd = platform::openRegularFile(file, &size);
    if (fd < 0) return {};
    SongTag tag;
    char buffer[kTagSize];
    if (size > 130 && ::pread(fd, buffer, kTagSize, off_t(size) - off_t(kTagSize)) == ssize_t(kTagSize))
        tag = parseSongTag(std::string_view(buffer, kTagSize));
    ::close(fd);
    return tag;
}

std::string foldBlanks(std::string text) {
    for (char& c : text)
        if (c == '\t') c = ' ';
    for (int pass = 0; pass < 20; ++pass) {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            out += text[i];
            if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
        }
        if (out.size() == text.size()) break;  // nothing left to fold
        text = std::move(out);
    }
    return text;
}

SongTitle songTitleFor(const std::filesystem::path& file) {
    SongTag tag = readSongTag(file);
    SongTitle t;
    t.title = tag.present && !tag.title.empty() ? tag.title : dropLastChars(file.filename().string(), 4);
    t.artist = tag.present ? tag.artist : std::string();
    t.title = foldBlanks(std::move(t.title));
    t.artist = foldBlanks(std::move(t.artist));
    return t;
}

}  // namespace kalimo
