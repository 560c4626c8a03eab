#pragma once
// Rules of the three web role windows (channel "-AppFlat", application window "-AppManage",
// pop-up "-WebInfo"), without widgets: their arguments, geometry, timers and what they write.

#include "core/ConfigStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kalimo {

struct WebRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WebRect&) const = default;
};

// Addresses a web window follows: http and https only.
bool followableAddress(const std::string& url);

// ---------------------------------------------------------------- channel
namespace channel {

inline constexpr int kLoadDelayMs = 200;
inline constexpr int kGuardMs = 50;
inline constexpr int kHeartbeatMs = 2000;
inline constexpr const char* kTitleSuffix = " - 娱乐频道";

// The heartbeat value: the platform's millisecond tick, as the 32-bit number it has always been.
std::string heartbeatText(std::int64_t tickMs);
// Age of a heartbeat, with the tick wrapping after 2^32 ms (49.7 days) as it does.
std::uint32_t heartbeatAgeMs(std::int64_t nowTickMs, std::int32_t stamp);

// A page element's "RectParam": four numbers, '.', '*' and ',' read as separators: x, y, width,
// height of the content browser. Nothing when it is not four numbers with a positive size.
std::optional<WebRect> parseRectParam(const std::string& text);

// Address a click in the menu sends to the content browser: the attribute value when it holds
// "://" and is http or https.
std::optional<std::string> linkTarget(const std::string& attribute);

enum class Key { Escape, Enter, Shift, Control, Alt, Other };
// Esc, Enter and the modifier keys never reach the pages or close the window.
inline bool swallowed(Key key) { return key != Key::Other; }

// The foreground guard, every 50 ms: another program in front is pushed back (a click on the
// channel); the sixth time in a row the channel closes. When the foreground window cannot be
// known (no window manager, Wayland) the guard does nothing.
enum class Foreground { Own, Other, Unknown };
class ForegroundGuard {
public:
    enum class Action { None, Reclaim, Close };
    explicit ForegroundGuard(bool testMode) : testMode_(testMode) {}
    Action step(Foreground foreground);
    int count() const { return count_; }

private:
    bool testMode_;
    int count_ = 0;
};

// Writes the heartbeat (AppFlatRunFlag) now.
void writeHeartbeat(ConfigStore& config, std::int64_t tickMs);
// The close path: AppFlatRunFlag deleted, AppFlatExitStatus = "9". True when PASSWORD asks for
// the workstation to be locked.
bool closeChannel(ConfigStore& config);

}  // namespace channel

// ---------------------------------------------------------------- application window
namespace appmanage {

inline constexpr int kStartDelayMs = 100;

struct Args {
    std::string title;
    std::string address;
    WebRect region;  // of the page, in page coordinates
};
// Fields: 1 title, 2 address, 3 x, 4 y, 5 width, 6 height. Sizes clamp to 1 … the screen.
Args parse(const std::string& argument, int screenWidth, int screenHeight);
// Ends at once: an address that is empty, "0" or not http/https.
bool endsAtOnce(const Args& args);

struct Layout {
    int windowWidth = 0, windowHeight = 0;  // (width + 2) × (height + 27)
    WebRect browser;                        // the browser widget inside the window
    WebRect clip;                           // the part of it left visible, in its own coordinates
};
Layout layout(const Args& args);

}  // namespace appmanage

// ---------------------------------------------------------------- pop-up
namespace webinfo {

inline constexpr int kLayoutDelayMs = 100;
inline constexpr int kLoadLimitMs = 60000;
inline constexpr const char* kTitleSuffix = " - 弹窗消息";

struct Args {
    std::string address;
    int width = 0, height = 0;
    int placement = 0;  // 1 centred, else bottom right
    int number = 0;
};
Args parse(const std::string& argument);
// Ends at once: an address that is empty or not http/https.
bool endsAtOnce(const Args& args);

// Taskbar height from the screen and its work area: the space below the work area when it is
// 1–199 pixels, else 30.
int taskbarHeight(const WebRect& screen, const WebRect& available);
// The window: its size clamped to the screen, centred or at the bottom right above the taskbar.
WebRect place(const Args& args, const WebRect& screen, const WebRect& available);

// The document loaded: AppWebInfo = the message number (only then; a page that never loads
// leaves the message to be offered again).
void markShown(ConfigStore& config, const Args& args);

}  // namespace webinfo

}  // namespace kalimo
