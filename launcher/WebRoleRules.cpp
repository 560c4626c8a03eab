#include "launcher/WebRoleRules.h"

#include "core/CommandLine.h"
#include "core/IniDocument.h"
#include "core/Settings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kalimo {

namespace {

bool startsNoCase(const std::string& s, const char* prefix) {
    std::size_t n = std::char_traits<char>::length(prefix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string field(const std::string& text, int n) { return commandField(text, n, ""); }

int number(const std::string& text) { return leadingInt(text); }

}  // namespace

bool followableAddress(const std::string& url) {
    std::string u(trimIni(url));
    return startsNoCase(u, "http://") || startsNoCase(u, "https://");
}

namespace channel {

std::string heartbeatText(std::int64_t tickMs) {
    auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(tickMs)));
    char text[16];
    std::snprintf(text, sizeof text, "%d", wrapped);
    return text;
}

std::uint32_t heartbeatAgeMs(std::int64_t nowTickMs, std::int32_t stamp) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(nowTickMs)) - static_cast<std::uint32_t>(stamp);
}

std::optional<WebRect> parseRectParam(const std::string& text) {
    std::vector<long> values;
    std::string current;
    auto flush = [&]() -> bool {
        std::string t(trimIni(current));
        current.clear();
        if (t.empty()) return true;
        if (t.size() > 6 || t.find_first_not_of("0123456789-") != std::string::npos || t.find('-', 1) != std::string::npos ||
            t == "-")
            return false;
        values.push_back(std::stol(t));
        return true;
    };
    for (char c : text) {
        if (c == '.' || c == '*' || c == ',') {
            if (!flush()) return std::nullopt;
        } else {
            current += c;
        }
    }
    if (!flush() || values.size() != 4 || values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return WebRect{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                   static_cast<int>(values[3])};
}

std::optional<std::string> linkTarget(const std::string& attribute) {
    std::string a(trimIni(attribute));
    if (a.find("://") == std::string::npos || !followableAddress(a)) return std::nullopt;
    return a;
}

ForegroundGuard::Action ForegroundGuard::step(Foreground foreground) {
    if (testMode_ || foreground == Foreground::Unknown) return Action::None;
    if (foreground == Foreground::Own) {
        count_ = 0;
        return Action::None;
    }
    ++count_;
    return count_ > 5 ? Action::Close : Action::Reclaim;
}

void writeHeartbeat(ConfigStore& config, std::int64_t tickMs) {
    config.writeString(kConfigSection, "AppFlatRunFlag", heartbeatText(tickMs));
}

bool closeChannel(ConfigStore& config) {
    config.update([](IniDocument& doc) {
        doc.remove(kConfigSection, "AppFlatRunFlag");
        doc.set(kConfigSection, "AppFlatExitStatus", "9");
    });
    return Settings(config).lockOnResume();
}

}  // namespace channel

namespace appmanage {

Args parse(const std::string& argument, int screenWidth, int screenHeight) {
    Args a;
    a.title = field(argument, 1);
    a.address = std::string(trimIni(field(argument, 2)));
    a.region.x = std::clamp(number(field(argument, 3)), 0, 10000);
    a.region.y = std::clamp(number(field(argument, 4)), 0, 10000);
    a.region.width = std::clamp(number(field(argument, 5)), 1, std::max(1, screenWidth - 2));
    a.region.height = std::clamp(number(field(argument, 6)), 1, std::max(1, screenHeight - 27));
    return a;
}

bool endsAtOnce(const Args& args) {
    return args.address.empty() || args.address == "0" || !followableAddress(args.address);
}

Layout layout(const Args& args) {
    Layout l;
    const WebRect& r = args.region;
    l.windowWidth = r.width + 2;
    l.windowHeight = r.height + 27;
    l.browser = {-r.x, 26 - r.y, r.x + r.width, r.y + r.height};
    l.clip = {r.x + 2, r.y + 2, std::max(0, r.width - 2), std::max(0, r.height - 2)};
    return l;
}

}  // namespace appmanage

namespace webinfo {

Args parse(const std::string& argument) {
    Args a;
    a.address = std::string(trimIni(field(argument, 1)));
    a.width = number(field(argument, 2));
    a.height = number(field(argument, 3));
    a.placement = number(field(argument, 4));
    a.number = number(field(argument, 5));
    return a;
}

bool endsAtOnce(const Args& args) { return args.address.empty() || !followableAddress(args.address); }

int taskbarHeight(const WebRect& screen, const WebRect& available) {
    int below = (screen.y + screen.height) - (available.y + available.height);
    return below >= 1 && below <= 199 ? below : 30;
}

WebRect place(const Args& args, const WebRect& screen, const WebRect& available) {
    int w = std::clamp(args.width, 1, std::max(1, screen.width));
    int h = std::clamp(args.height, 1, std::max(1, screen.height));
    if (args.placement == 1) return {screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 2, w, h};
    int y = screen.y + screen.height - taskbarHeight(screen, available) - h;
    return {screen.x + screen.width - w, std::max(screen.y, y), w, h};
}

void markShown(ConfigStore& config, const Args& args) { Settings(config).setWebInfoId(args.number); }

}  // namespace webinfo

}  // namespace kalimo
