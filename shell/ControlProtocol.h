#pragma once
// The words the running main program takes on its local control socket (kalimo-tool saver …),
// where that socket lives, and the state it describes.

#include <QJsonObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

enum class ControlWord {
    Show,     // bring the main window up (a second start sends it)
    Launch,   // start the screensaver now (message 38365)
    Preview,  // the screensaver page's preview
    State,    // one JSON object describing the program
    Exit,     // the tray's "退出"
};

// A request is one word on one line; anything else is refused.
inline constexpr std::size_t kMaxControlRequest = 64;
std::optional<ControlWord> parseControlWord(std::string_view request);
const char* controlWordText(ControlWord word);

// What the bytes received so far on one connection amount to: a request is complete at its first
// "\n", which must be the last byte; more than kMaxControlRequest bytes without one, or anything
// after it, is refused.
struct ControlRequestRead {
    enum Kind { NeedMore, Word, Refused };
    Kind kind = NeedMore;
    ControlWord word = ControlWord::Show;  // for Word
};
ControlRequestRead readControlRequest(std::string_view received);

// The socket of the main program using `programDir`: "kalimo-<hash>.sock" in `runtimeDir`
// (the runtime folder, platform::runtimeFolder()) when it is set and absolute, else in the
// private folder "/tmp/kalimo-<uid>".
// The hash names the program folder so that two copies in two folders never meet.
std::filesystem::path controlSocketPath(const std::filesystem::path& programDir, const char* runtimeDir,
                                        unsigned uid);

// What `saver state` reports.
struct WindowDescription {
    std::string name;   // objectName
    std::string title;  // windowTitle
    int x = 0, y = 0, width = 0, height = 0;
};

struct MainStateInput {
    std::vector<WindowDescription> windows;  // visible top-level windows
    int currentPage = 0;
    std::vector<std::string> tabs;           // shown tabs, in order
    std::string slogan;
    int skin = 1;
    bool maximised = false;
    bool mainVisible = false;
    int hideState = 0;
    bool saverRunning = false;
    bool trayAvailable = false;
    // The pages that describe themselves (key: the page's object name, e.g. "saverPage").
    std::vector<std::pair<std::string, QJsonObject>> pages;
};

QJsonObject describeMainState(const MainStateInput& state);

}  // namespace kalimo
