// INI reading on arbitrary bytes, then the writes the program makes, checked by reading back.
// Input: the stored file bytes, optionally followed by a 0 byte and the bytes of a value to write.
#include "core/ConfigStore.h"
#include "core/IniDocument.h"
#include "core/TextCodec.h"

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

// What a written value reads back as: one line, without surrounding blanks.
std::string asStored(std::string value) {
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    auto b = value.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    auto e = value.find_last_not_of(" \t");
    return value.substr(b, e - b + 1);
}

// Writing `value` to (section, key) changes that key only, and survives storing and reading.
void checkWrite(const IniDocument& original, const std::string& section, const std::string& key,
                const std::string& value) {
    IniDocument doc = original;
    // A name the file cannot hold is refused and changes nothing.
    if (IniDocument::badSectionName(section) || IniDocument::badKeyName(key)) {
        require(!doc.set(section, key, value));
        require(doc.serializeStored() == original.serializeStored());
        return;
    }
    require(doc.set(section, key, value));
    require(doc.get(section, key) == asStored(value));
    IniDocument again = parseIniBytes(utf8ToGb(doc.serialize()));
    require(again.get(section, key) == asStored(value));
    for (const auto& s : original.sections())
        for (const auto& k : original.keys(s))
            if (!(equalsNoCase(s, section) && equalsNoCase(k, key))) require(again.get(s, k) == original.get(s, k));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\0');
    std::string_view stored = input.substr(0, split);
    std::string value = split == std::string_view::npos ? std::string("v") : gbToUtf8(input.substr(split + 1));

    IniDocument doc = parseIniBytes(stored);
    // Unchanged, it stores back byte for byte, whatever the bytes.
    require(doc.serializeStored() == stored);

    // Serialising is stable: what the program writes reads back as the same document.
    std::string text = doc.serialize();
    require(IniDocument::parse(text).serialize() == text);
    require(parseIniBytes(utf8ToGb(text)).serialize() == text);

    int budget = 64;  // keeps each input fast however many keys it holds
    for (const auto& section : doc.sections()) {
        for (const auto& key : doc.keys(section)) {
            if (--budget < 0) break;
            auto v = doc.get(section, key);
            require(v.has_value());
            (void)leadingInt(*v);
            (void)cutToChars(*v, 259);
            checkWrite(doc, section, key, value);
            // Rewriting a key leaves every other line's bytes alone.
            {
                IniDocument rewritten = doc;
                if (rewritten.set(section, key, *v)) require(rewritten.serializeStored() == stored);
            }
            IniDocument removed = doc;
            require(removed.remove(section, key));
        }
        checkWrite(doc, section, "KALIMO_NEW_KEY", value);
    }
    checkWrite(doc, "KALIMO_NEW_SECTION", "K", value);
    return 0;
}
