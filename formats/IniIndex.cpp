#include "formats/IniIndex.h"

#include "core/IniDocument.h"
#include "core/TextCodec.h"

namespace kalimo {
namespace {

constexpr std::size_t npos = std::string::npos;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

}  // namespace

IniIndex IniIndex::parse(std::string_view text) {
    IniIndex index;
    Section* current = nullptr;  // null before the first section and in repeated sections
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == npos) end = text.size();
        std::string_view t = trimIni(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        if (!t.empty() && t.front() == '[') {
            auto close = t.find(']');
            std::string name = lower(trimIni(t.substr(1, close == npos ? npos : close - 1)));
            auto [it, fresh] = index.sections_.try_emplace(std::move(name));
            current = fresh ? &it->second : nullptr;
        } else if (auto eq = t.find('='); eq != npos && t.front() != ';') {
            if (current) current->try_emplace(lower(trimIni(t.substr(0, eq))), std::string(trimIni(t.substr(eq + 1))));
        }
    }
    return index;
}

IniIndex IniIndex::parseStored(std::string_view stored) { return parse(gbToUtf8(stored)); }

const std::string* IniIndex::find(std::string_view section, std::string_view key) const {
    auto s = sections_.find(lower(section));
    if (s == sections_.end()) return nullptr;
    auto k = s->second.find(lower(key));
    return k == s->second.end() ? nullptr : &k->second;
}

}  // namespace kalimo
