#pragma once
// Read-only lookup table over an INI text, for readers that ask for thousands of keys (a scene
// script has ~30 000 possible keys): each lookup is a hash probe instead of a scan of the file.
// Reads exactly as IniDocument does: names compare without ASCII letter case, only the first
// block of a section counts, and the first occurrence of a key in it wins.

#include <string>
#include <string_view>
#include <unordered_map>

namespace kalimo {

class IniIndex {
public:
    // Parses UTF-8 text (any line ending).
    static IniIndex parse(std::string_view text);
    // Parses INI bytes as stored (GB18030).
    static IniIndex parseStored(std::string_view stored);

    // The value without surrounding blanks, or nullptr when the section or key is missing.
    const std::string* find(std::string_view section, std::string_view key) const;

private:
    using Section = std::unordered_map<std::string, std::string>;
    std::unordered_map<std::string, Section> sections_;
};

}  // namespace kalimo
