#include "shell/ControlProtocol.h"

#include "shell/MainWindowRules.h"

#include <QJsonArray>
#include <QString>

#include <cstdint>
#include <cstdio>

namespace kalimo {

namespace {

struct WordName {
    ControlWord word;
    const char* text;
};
constexpr WordName kWords[] = {{ControlWord::Show, "show"},
                               {ControlWord::Launch, "launch"},
                               {ControlWord::Preview, "preview"},
                               {ControlWord::State, "state"},
                               {ControlWord::Exit, "exit"}};

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::optional<ControlWord> parseControlWord(std::string_view request) {
    if (request.size() > kMaxControlRequest) return std::nullopt;
    // One line: a final "\n" (or "\r\n") is the end of the request, nothing else may follow.
    if (!request.empty() && request.back() == '\n') request.remove_suffix(1);
    if (!request.empty() && request.back() == '\r') request.remove_suffix(1);
    for (const WordName& w : kWords)
        if (request == w.text) return w.word;
    return std::nullopt;
}

ControlRequestRead readControlRequest(std::string_view received) {
    const std::size_t newline = received.find('\n');
    if (newline == std::string_view::npos)
        return {received.size() <= kMaxControlRequest ? ControlRequestRead::NeedMore : ControlRequestRead::Refused};
    if (newline + 1 != received.size()) return {ControlRequestRead::Refused};
    const auto word = parseControlWord(received);
    if (!word) return {ControlRequestRead::Refused};
    return {ControlRequestRead::Word, *word};
}

const char* controlWordText(ControlWord word) {
    for (const WordName& w : kWords)
        if (w.word == word) return w.text;
    return "";
}

std::filesystem::path controlSocketPath(const std::filesystem::path& programDir, const char* runtimeDir,
                                        unsigned uid) {
    // FNV-1a over the folder's path: short enough for a socket address, stable between runs.
    std::uint64_t hash = 1469598103934665603ull;
    std::filesystem::path folder = programDir.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();  // "a/b/" is "a/b"
    for (unsigned char c : folder.string()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "kalimo-%016llx.sock", static_cast<unsigned long long>(hash));
    if (runtimeDir && *runtimeDir && std::filesystem::path(runtimeDir).is_absolute())
        return std::filesystem::path(runtimeDir) / name;
    return std::filesystem::path("/tmp") / ("kalimo-" + std::to_string(uid)) / name;
}

QJsonObject describeMainState(const MainStateInput& state) {
    QJsonArray windows;
    for (const WindowDescription& w : state.windows) {
        windows.append(QJsonObject{{"name", q(w.name)},
                                   {"title", q(w.title)},
                                   {"x", w.x},
                                   {"y", w.y},
                                   {"width", w.width},
                                   {"height", w.height}});
    }
    QJsonArray tabs;
    for (const std::string& t : state.tabs) tabs.append(q(t));
    QJsonObject out{{"windows", windows},
                    {"tabs", tabs},
                    {"currentPage", state.currentPage},
                    {"currentTab", state.currentPage >= 1 && state.currentPage <= kPageCount
                                       ? q(pageInfo(state.currentPage).tab)
                                       : QString()},
                    {"slogan", q(state.slogan)},
                    {"skin", state.skin},
                    {"maximised", state.maximised},
                    {"mainVisible", state.mainVisible},
                    {"hideState", state.hideState},
                    {"saverRunning", state.saverRunning},
                    {"trayAvailable", state.trayAvailable}};
    for (const auto& [name, page] : state.pages) out.insert(q(name), page);
    return out;
}

}  // namespace kalimo
