#include "core/IniDocument.h"

#include <climits>

namespace kalimo {
namespace {

constexpr std::size_t npos = std::string::npos;

std::string_view trim(std::string_view s) { return trimIni(s); }

// A line break inside a name or value would start a new line in the file, and with it a key or
// section the caller never wrote (a file name is enough to carry one): make it a blank.
std::string oneLine(std::string_view s) {
    std::string out(trim(s));
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

}  // namespace

std::string_view trimIni(std::string_view s) {
    const char* blanks = " \t\r\n";
    auto b = s.find_first_not_of(blanks);
    if (b == npos) return {};
    auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

int leadingInt(std::string_view value) {
    value = trim(value);
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + (value[i] - '0');
        if (n > (long long)INT_MAX + 1) n = (long long)INT_MAX + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    return static_cast<int>(n);
}

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        Line line;
        std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[') {
            auto close = t.find(']');
            line.kind = Kind::Section;
            line.text = std::string(trim(t.substr(1, close == npos ? npos : close - 1)));
        } else if (auto eq = t.find('='); eq != npos && !t.empty() && t.front() != ';') {
            line.kind = Kind::Entry;
            line.text = std::string(trim(t.substr(0, eq)));
            line.value = std::string(trim(t.substr(eq + 1)));
        } else {
            line.text = std::string(raw);
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::size_t IniDocument::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && equalsNoCase(lines_[i].text, section)) return i;
    return npos;
}

std::size_t IniDocument::findEntry(std::size_t sectionLine, std::string_view key) const {
    for (std::size_t i = sectionLine + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
        if (lines_[i].kind == Kind::Entry && equalsNoCase(lines_[i].text, key)) return i;
    return npos;
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    std::size_t s = findSection(section);
    if (s == npos) return std::nullopt;
    std::size_t e = findEntry(s, key);
    if (e == npos) return std::nullopt;
    return lines_[e].value;
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    Line entry{Kind::Entry, oneLine(key), oneLine(value)};
    std::size_t s = findSection(section);
    if (s == npos) {
        if (!lines_.empty() && !trim(lines_.back().text).empty() && lines_.back().kind == Kind::Other)
            lines_.push_back({});
        lines_.push_back({Kind::Section, oneLine(section), {}});
        lines_.push_back(std::move(entry));
        return;
    }
    if (std::size_t e = findEntry(s, key); e != npos) {
        lines_[e].value = entry.value;
        return;
    }
    // After the last non-blank line of the section.
    std::size_t insertAt = s + 1;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
        if (lines_[i].kind != Kind::Other || !trim(lines_[i].text).empty()) insertAt = i + 1;
    lines_.insert(lines_.begin() + std::ptrdiff_t(insertAt), std::move(entry));
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    std::size_t s = findSection(section);
    if (s == npos) return false;
    std::size_t e = findEntry(s, key);
    if (e == npos) return false;
    lines_.erase(lines_.begin() + std::ptrdiff_t(e));
    return true;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> out;
    std::size_t s = findSection(section);
    if (s == npos) return out;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
        if (lines_[i].kind == Kind::Entry && findEntry(s, lines_[i].text) == i) out.push_back(lines_[i].text);
    return out;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && findSection(lines_[i].text) == i) out.push_back(lines_[i].text);
    return out;
}

std::string IniDocument::serialize() const {
    std::string out;
    for (const auto& line : lines_) {
        switch (line.kind) {
            case Kind::Section: out += "[" + line.text + "]"; break;
            case Kind::Entry: out += line.text + "=" + line.value; break;
            case Kind::Other: out += line.text; break;
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace kalimo
