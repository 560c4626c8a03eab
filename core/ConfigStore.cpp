#include "core/ConfigStore.h"

#include "core/FileIO.h"
#include "core/TextCodec.h"

#include <cstdio>

namespace kalimo {

namespace {

ConfigWrite refused(ConfigWrite::Status status, std::string message) {
    return ConfigWrite{status, std::move(message)};
}

std::optional<std::string> badNames(std::string_view section, std::string_view key) {
    if (auto bad = IniDocument::badSectionName(section)) return bad;
    return IniDocument::badKeyName(key);
}

}  // namespace

IniDocument parseIniBytes(std::string_view stored) {
    return IniDocument::parseStored(stored);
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

IniDocument ConfigStore::load(FileReadStatus* status) const {
    auto bytes = readWholeFile(file_, kMaxIniBytes, status);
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

ConfigWrite ConfigStore::update(const std::function<void(IniDocument&)>& change) {
    FileWriteLock lock(file_);
    FileReadStatus status;
    auto bytes = readWholeFile(file_, kMaxIniBytes, &status);
    // A file that exists but cannot be read is not replaced by one holding only this change (nor
    // is a link that leads nowhere).
    if (!bytes && status.problem == FileReadProblem::Missing) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(file_, ec)))
            status = FileReadStatus{FileReadProblem::NotRegular};
    }
    if (!bytes && status.problem != FileReadProblem::Missing)
        return refused(ConfigWrite::Status::CannotRead, cannotRead(file_, status));
    IniDocument doc = bytes ? parseIniBytes(std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                             bytes->size()))
                            : IniDocument{};
    std::string before = doc.serializeStored();
    change(doc);
    std::string after = doc.serializeStored();
    if (after == before) return {};  // nothing changed: leave the file (or its absence) alone
    // A settings file that is a link (kept in a dotfiles folder, say) stays a link: the new text
    // goes to the file it leads to.
    std::filesystem::path target = file_;
    std::error_code linkError;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file_, linkError))) {
        target = std::filesystem::canonical(file_, linkError);
        if (linkError)
            return refused(ConfigWrite::Status::CannotWrite, "cannot write " + file_.string() + ": " + linkError.message());
    }
    std::string why;
    if (!writeFileAtomic(target, after, &why))
        return refused(ConfigWrite::Status::CannotWrite, "cannot write " + file_.string() + ": " + why);
    return {};
}

void ConfigStore::locked(const std::function<void()>& work) const {
    FileWriteLock lock(file_);
    work();
}

ConfigWrite ConfigStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    if (auto bad = badNames(section, key)) return refused(ConfigWrite::Status::BadName, *bad);
    return update([&](IniDocument& doc) { doc.set(section, key, value); });
}

ConfigWrite ConfigStore::writeInt(std::string_view section, std::string_view key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return writeString(section, key, text);
}

ConfigWrite ConfigStore::deleteKey(std::string_view section, std::string_view key) {
    return update([&](IniDocument& doc) { doc.remove(section, key); });
}

}  // namespace kalimo
