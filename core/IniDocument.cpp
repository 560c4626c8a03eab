#include "core/IniDocument.h"

#include "core/TextCodec.h"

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

IniDocument::Line IniDocument::classify(std::string_view raw) {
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
    return line;
}

namespace {

// Calls `each(line, ending)` for every line of `text`; any line ending (LF, CRLF, CR) counts.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        each(raw, text.substr(end, pos - end));
    }
}

std::optional<std::string> badName(std::string_view name, const char* what) {
    const std::string_view t = trim(name);
    if (t.empty()) return std::string("empty ") + what + " name";
    if (name.find_first_of("\r\n") != npos) return std::string(what) + " name holds a line break";
    if (t.find('=') != npos) return std::string(what) + " name holds '='";
    if (t.find(']') != npos) return std::string(what) + " name holds ']'";
    if (t.front() == '[') return std::string(what) + " name starts with '['";
    return std::nullopt;
}

}  // namespace

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    forEachLine(text, [&](std::string_view raw, std::string_view) { doc.lines_.push_back(classify(raw)); });
    return doc;
}

IniDocument IniDocument::parseStored(std::string_view stored) {
    // Line breaks are single bytes that never occur inside a GB18030 character, so the lines can
    // be cut before decoding; each line then decodes on its own.
    IniDocument doc;
    GbDecoder decode;
    forEachLine(stored, [&](std::string_view raw, std::string_view ending) {
        Line line = classify(decode(raw));
        line.stored = true;
        line.raw = std::string(raw);
        line.ending = std::string(ending);
        doc.lines_.push_back(std::move(line));
    });
    return doc;
}

std::optional<std::string> IniDocument::badSectionName(std::string_view section) {
    return badName(section, "section");
}

std::optional<std::string> IniDocument::badKeyName(std::string_view key) {
    if (auto bad = badName(key, "key")) return bad;
    if (trim(key).front() == ';') return std::string("key name starts with ';'");
    return std::nullopt;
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

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    if (badSectionName(section) || badKeyName(key)) return false;
    Line entry;
    entry.kind = Kind::Entry;
    entry.text = std::string(trim(key));
    entry.value = oneLine(value);
    std::size_t s = findSection(section);
    if (s == npos) {
        if (!lines_.empty() && !trim(lines_.back().text).empty() && lines_.back().kind == Kind::Other)
            lines_.push_back({});
        Line header;
        header.kind = Kind::Section;
        header.text = std::string(trim(section));
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(entry));
        return true;
    }
    if (std::size_t e = findEntry(s, key); e != npos) {
        if (lines_[e].value != entry.value) {
            lines_[e].value = entry.value;
            lines_[e].changed = true;
        }
        return true;
    }
    // After the last non-blank line of the section.
    std::size_t insertAt = s + 1;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
        if (lines_[i].kind != Kind::Other || !trim(lines_[i].text).empty()) insertAt = i + 1;
    lines_.insert(lines_.begin() + std::ptrdiff_t(insertAt), std::move(entry));
    return true;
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

std::string IniDocument::serializeStored() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.stored && !line.changed) {
            out += line.raw;
        } else if (line.stored && line.kind == Kind::Entry) {
            // Only the value is new: the key keeps its bytes, even ones that do not decode.
            std::size_t eq = line.raw.find('=');
            std::size_t valueAt = line.raw.find_first_not_of(" \t", eq + 1);
            out += line.raw.substr(0, valueAt == npos ? line.raw.size() : valueAt);
            out += utf8ToGb(line.value);
        } else {
            switch (line.kind) {
                case Kind::Section: out += utf8ToGb("[" + line.text + "]"); break;
                case Kind::Entry: out += utf8ToGb(line.text + "=" + line.value); break;
                case Kind::Other: out += utf8ToGb(line.text); break;
            }
        }
        // A last line without an ending gets one only when something now follows it.
        if (line.stored && !line.ending.empty()) out += line.ending;
        else if (!line.stored || i + 1 < lines_.size()) out += "\r\n";
    }
    return out;
}

}  // namespace kalimo
