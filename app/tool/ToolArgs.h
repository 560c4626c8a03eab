#pragma once
// The one argument reader of kalimo-tool: options with and without a value, the words between
// them, whole numbers checked against their range, and one usage text per command that every
// error repeats.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo::tool {

struct OptionNames {
    std::vector<std::string> flags;   // options without a value, e.g. "--digest"
    std::vector<std::string> values;  // options followed by a value, e.g. "--out DIR"
};

class ToolArgs {
public:
    // `usage` is the command's usage text (the one it registers). An unknown option, an option
    // without its value or a word after "--" that is missing make the reading fail; "--" ends
    // the options, so later words may start with '-'. A repeated option keeps its last value.
    ToolArgs(const std::vector<std::string>& args, std::string usage, const OptionNames& names = {});

    explicit operator bool() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const std::vector<std::string>& words() const { return words_; }
    // words()[i], or "" past the end.
    std::string word(std::size_t i) const { return i < words_.size() ? words_[i] : std::string(); }
    // Fails unless there are min … max words.
    bool wordCount(std::size_t min, std::size_t max);

    bool has(std::string_view option) const;
    std::optional<std::string> text(std::string_view option) const;

    // A whole decimal number in [lo, hi]. An absent option leaves `out` as it is and succeeds;
    // anything else than such a number fails with "OPTION must be a whole number from LO to HI".
    bool number(std::string_view option, long long lo, long long hi, long long& out);
    template <typename T>
    bool number(std::string_view option, long long lo, long long hi, T& out) {
        long long n = static_cast<long long>(out);
        if (!number(option, lo, hi, n)) return false;
        out = static_cast<T>(n);
        return true;
    }
    // "AxB" or "A-B" (by `separator`), each part checked; for a range A-B the second part is at
    // least the first.
    bool pair(std::string_view option, char separator, long long lo1, long long hi1, long long lo2, long long hi2,
              long long& first, long long& second);
    // A decimal number (digits with one optional point) in [lo, hi].
    bool decimal(std::string_view option, double lo, double hi, double& out);

    // Sets the error unless one is set already; returns false so that checks read `return a.reject(...)`.
    bool reject(const std::string& message);
    // Prints "kalimo-tool: ERROR" and the usage on stderr; the usage / error status 2.
    int fail() const;
    int fail(const std::string& message);

private:
    std::string usage_;
    std::vector<std::string> words_;
    std::vector<std::pair<std::string, std::string>> options_;  // name, value ("" for a flag)
    std::string error_;
};

// Prints "kalimo-tool: MESSAGE" and "usage: kalimo-tool USAGE" on stderr; returns 2.
int usageError(const std::string& message, std::string_view usage);

}  // namespace kalimo::tool
