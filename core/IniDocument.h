#pragma once
// An INI text held line by line, so that rewriting one key keeps every other line as it was:
// a document parsed from stored bytes writes every line it did not change back byte for byte
// (undecodable bytes, blanks and line endings included). Section and key names compare without
// regard to ASCII letter case; the first occurrence of a section or key is the one read and
// written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

class IniDocument {
public:
    IniDocument() = default;
    // Parses UTF-8 text; any line ending (LF, CRLF, CR) is accepted.
    static IniDocument parse(std::string_view text);
    // Parses bytes as stored (GB18030), keeping each line's bytes for serializeStored().
    static IniDocument parseStored(std::string_view stored);

    // Why a section or key name cannot be stored so that it reads back as itself (empty, '=',
    // ']', a leading '[', a line break; for keys also a leading ';'), or nothing when it can.
    static std::optional<std::string> badSectionName(std::string_view section);
    static std::optional<std::string> badKeyName(std::string_view key);

    // The value without surrounding blanks, or nothing when the section or key is missing.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Creates the section or key as needed and replaces the value. A name the file cannot hold
    // (see badSectionName, badKeyName) changes nothing and gives false.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the key; true if it was there.
    bool remove(std::string_view section, std::string_view key);

    // Keys of one section in file order (first occurrences only).
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::string> sections() const;

    // The text with CRLF line endings, as the format has always been written.
    std::string serialize() const;
    // The bytes to store (GB18030): lines read by parseStored and left unchanged exactly as they
    // were read, a changed value after its line's own key bytes, new lines with CRLF.
    std::string serializeStored() const;

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        Kind kind = Kind::Other;
        std::string text;   // the raw line (Other), section name (Section) or key (Entry)
        std::string value;  // Entry only
        // Lines of parseStored only: the bytes as stored (without the ending) and the ending.
        bool stored = false;
        bool changed = false;
        std::string raw;
        std::string ending;
    };
    static Line classify(std::string_view raw);
    // Index of the section line, or npos; entries of it run to the next section line.
    std::size_t findSection(std::string_view section) const;
    std::size_t findEntry(std::size_t sectionLine, std::string_view key) const;

    std::vector<Line> lines_;
};

// Without the blanks, tabs and line breaks at either end, as INI names and values are read.
std::string_view trimIni(std::string_view s);

// ASCII case-insensitive equality, as INI names compare.
bool equalsNoCase(std::string_view a, std::string_view b);

// Leading decimal number of a value ("12abc" -> 12, "-3" -> -3, "abc" -> 0), saturated to int.
int leadingInt(std::string_view value);

}  // namespace kalimo
