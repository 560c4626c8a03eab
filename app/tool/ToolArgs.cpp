#include "ToolArgs.h"
#include "ToolCommand.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kalimo::tool {

bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
    // strtoll would take leading blanks and a sign of its own accord; a whole number is digits,
    // with a '-' only where negative values are allowed.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || (text[0] == '-' && lo < 0)))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

ToolArgs::ToolArgs(const std::vector<std::string>& args, std::string usage, const OptionNames& names)
    : usage_(std::move(usage)) {
    auto listed = [](const std::vector<std::string>& list, const std::string& a) {
        return std::find(list.begin(), list.end(), a) != list.end();
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            words_.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (listed(names.flags, a)) {
            options_.emplace_back(a, std::string());
        } else if (listed(names.values, a)) {
            if (i + 1 >= args.size()) {
                reject(a + " needs a value");
                return;
            }
            options_.emplace_back(a, args[++i]);
        } else {
            reject("unknown option " + a);
            return;
        }
    }
}

bool ToolArgs::wordCount(std::size_t min, std::size_t max) {
    if (words_.size() < min) return reject(min == 1 && words_.empty() ? "an argument is missing" : "too few arguments");
    if (words_.size() > max) return reject("unexpected argument " + words_[max]);
    return true;
}

bool ToolArgs::has(std::string_view option) const {
    return std::any_of(options_.begin(), options_.end(), [&](const auto& o) { return o.first == option; });
}

std::optional<std::string> ToolArgs::text(std::string_view option) const {
    for (auto it = options_.rbegin(); it != options_.rend(); ++it)
        if (it->first == option) return it->second;
    return std::nullopt;
}

bool ToolArgs::number(std::string_view option, long long lo, long long hi, long long& out) {
    const auto value = text(option);
    if (!value) return true;
    long long n = 0;
    if (!parseInt(*value, lo, hi, n))
        return reject(std::string(option) + " must be a whole number from " + std::to_string(lo) + " to " +
                      std::to_string(hi));
    out = n;
    return true;
}

bool ToolArgs::pair(std::string_view option, char separator, long long lo1, long long hi1, long long lo2,
                    long long hi2, long long& first, long long& second) {
    const auto value = text(option);
    if (!value) return true;
    const auto at = value->find(separator);
    long long a = 0, b = 0;
    const bool range = separator == '-';
    if (at == std::string::npos || !parseInt(value->substr(0, at), lo1, hi1, a) ||
        !parseInt(value->substr(at + 1), range ? std::max(lo2, a) : lo2, hi2, b)) {
        const char* shape = range ? "A-B" : "AxB";
        return reject(std::string(option) + " must be " + shape + " with A from " + std::to_string(lo1) + " to " +
                      std::to_string(hi1) + " and B from " + (range ? "A" : std::to_string(lo2)) + " to " +
                      std::to_string(hi2));
    }
    first = a;
    second = b;
    return true;
}

bool ToolArgs::decimal(std::string_view option, double lo, double hi, double& out) {
    const auto value = text(option);
    if (!value) return true;
    const std::string& v = *value;
    const bool shaped = !v.empty() && std::count(v.begin(), v.end(), '.') <= 1 && v != "." &&
                        std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    const double d = shaped ? std::strtod(v.c_str(), nullptr) : -1;
    if (!shaped || d < lo || d > hi) {
        char range[64];
        std::snprintf(range, sizeof range, " must be a number from %g to %g", lo, hi);
        return reject(std::string(option) + range);
    }
    out = d;
    return true;
}

bool ToolArgs::reject(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
}

int ToolArgs::fail() const { return usageError(error_.empty() ? "bad arguments" : error_, usage_); }

int ToolArgs::fail(const std::string& message) {
    reject(message);
    return fail();
}

int usageError(const std::string& message, std::string_view usage) {
    std::fprintf(stderr, "kalimo-tool: %s\nusage: kalimo-tool %.*s\n", message.c_str(), int(usage.size()),
                 usage.data());
    return 2;
}

}  // namespace kalimo::tool
