#include "core/ConfigStore.h"

#include "core/FileIO.h"
#include "core/TextCodec.h"
#include "platform/FileLock.h"

#include <cstdio>

namespace kalimo {

IniDocument parseIniBytes(std::string_view stored) {
    return IniDocument::parse(gbToUtf8(stored));
}

std::string cutToChars(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0, i = 0;
    while (i < text.size()) {
        if (chars == maxChars) return std::string(text.substr(0, i));
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return std::string(text);
}

IniDocument ConfigStore::load() const {
    auto bytes = readWholeFile(file_, kMaxIniBytes);
    if (!bytes) return {};
    return parseIniBytes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

int ConfigStore::readInt(std::string_view section, std::string_view key, int defaultValue) const {
    auto value = load().get(section, key);
    return value ? leadingInt(*value) : defaultValue;
}

std::string ConfigStore::readString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t capacity) const {
    auto value = load().get(section, key);
    std::size_t maxChars = capacity > 0 ? capacity - 1 : 0;
    return cutToChars(value ? std::string_view(*value) : defaultValue, maxChars);
}

bool ConfigStore::update(const std::function<void(IniDocument&)>& change) {
    platform::FileLock lock(platform::lockFileFor(file_));
    auto bytes = readWholeFile(file_, kMaxIniBytes);
    if (!bytes) {
        // A file that exists but cannot be read is not replaced by one holding only this change.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) return false;
    }
    IniDocument doc = bytes ? parseIniBytes(std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                             bytes->size()))
                            : IniDocument{};
    std::string before = doc.serialize();
    change(doc);
    std::string after = doc.serialize();
    if (after == before) return true;  // nothing changed: leave the file (or its absence) alone
    return writeFileAtomic(file_, utf8ToGb(after));
}

void ConfigStore::locked(const std::function<void()>& work) const {
    platform::FileLock lock(platform::lockFileFor(file_));
    work();
}

bool ConfigStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    return update([&](IniDocument& doc) { doc.set(section, key, value); });
}

bool ConfigStore::writeInt(std::string_view section, std::string_view key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return writeString(section, key, text);
}

bool ConfigStore::deleteKey(std::string_view section, std::string_view key) {
    return update([&](IniDocument& doc) { doc.remove(section, key); });
}

}  // namespace kalimo
