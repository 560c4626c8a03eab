#include "saver/LockSettings.h"

#include "core/Clock.h"
#include "saver/SaverLaunch.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

namespace kalimo {

namespace {

namespace fs = std::filesystem;

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// Shell syntax that, without a shell, would reach the program as plain arguments.
bool shellOperator(const std::string& arg) {
    static constexpr std::array<std::string_view, 9> operators{"|", "||", "&", "&&", ";", ">", ">>", "<", "2>"};
    for (std::string_view op : operators)
        if (arg == op) return true;
    return false;
}

std::string stepText(const std::string& method) {
    if (method == "LOCK_COMMAND") return "锁屏命令";
    if (method == "loginctl") return "logind（loginctl lock-session）";
    if (method == "xdg-screensaver") return "xdg-screensaver lock";
    if (method == "org.freedesktop.ScreenSaver.Lock") return "桌面的屏幕保护服务（org.freedesktop.ScreenSaver）";
    return method;
}

}  // namespace

bool isExecutableFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

std::optional<fs::path> findProgram(const std::string& name, std::string_view pathVariable,
                                    const ExecutableTest& isExecutable) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (isExecutable(name)) return fs::path(name);
        return std::nullopt;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = pathVariable.find(':', start);
        const std::string_view dir =
            pathVariable.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const fs::path candidate = dir.empty() ? fs::path(name) : fs::path(dir) / name;
        if (isExecutable(candidate)) return candidate;
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

std::string lockCommandProblem(const std::string& text, std::string_view pathVariable,
                               const ExecutableTest& isExecutable) {
    const std::string command = trimmed(text);
    if (command.empty()) return {};
    for (const char c : command)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return "锁屏命令里不能有换行等控制字符。";
    if (command.size() >= kLockCommandCapacity)
        return "锁屏命令太长（最多 " + std::to_string(kLockCommandCapacity - 1) + " 个字节）。";
    const std::vector<std::string> args = splitCommandArguments(command);
    if (args.empty()) return "锁屏命令写得不对（引号没有配对，或者没有程序名）：" + command;
    for (const std::string& arg : args)
        if (shellOperator(arg))
            return "锁屏命令不经过 shell 运行，不能使用“" + arg +
                   "”这样的符号。\n需要时请把命令写进一个脚本，再填写脚本的路径。";
    const std::string& program = args.front();
    if (findProgram(program, pathVariable, isExecutable)) return {};
    if (program.find('/') == std::string::npos)
        return "找不到锁屏程序：" + program + "\n它不在 PATH 的任何文件夹里。请填写完整路径，或者先安装这个程序。";
    std::error_code ec;
    if (!fs::exists(program, ec)) return "找不到锁屏程序：" + program;
    return "锁屏程序不能运行（不是可以执行的文件）：" + program;
}

std::string processPath() {
    const char* path = std::getenv("PATH");
    // posix_spawnp's own search path when PATH is not set.
    return path ? std::string(path) : std::string("/bin:/usr/bin");
}

LockChainFacts detectLockChain(IdleSource& session, const std::string& lockCommand, std::string_view pathVariable,
                               const ExecutableTest& isExecutable) {
    LockChainFacts facts;
    facts.lockCommand = trimmed(lockCommand);
    facts.commandProblem = lockCommandProblem(facts.lockCommand, pathVariable, isExecutable);
    facts.logind = findProgram("loginctl", pathVariable, isExecutable) && session.logindSessionFound();
    facts.xdgScreensaver = findProgram("xdg-screensaver", pathVariable, isExecutable).has_value();
    facts.screenSaverService = session.screenSaverServiceFound();
    return facts;
}

LockChainFacts detectLockChain(IdleSource& session, const std::string& lockCommand) {
    return detectLockChain(session, lockCommand, processPath());
}

LockLink lockLinkInUse(const LockChainFacts& facts) {
    if (!facts.lockCommand.empty() && facts.commandProblem.empty()) return LockLink::Command;
    if (facts.logind) return LockLink::Logind;
    if (facts.xdgScreensaver) return LockLink::XdgScreensaver;
    if (facts.screenSaverService) return LockLink::ScreenSaverService;
    return LockLink::None;
}

std::string lockLinkName(LockLink link) {
    switch (link) {
        case LockLink::Command: return "command";
        case LockLink::Logind: return "logind";
        case LockLink::XdgScreensaver: return "xdg-screensaver";
        case LockLink::ScreenSaverService: return "dbus";
        case LockLink::None: break;
    }
    return "none";
}

std::string lockStatusText(const LockChainFacts& facts) {
    std::string text;
    switch (lockLinkInUse(facts)) {
        case LockLink::Command: text = "正在使用：锁屏命令 " + facts.lockCommand; break;
        case LockLink::Logind: text = "正在使用：" + stepText("loginctl"); break;
        case LockLink::XdgScreensaver: text = "正在使用：" + stepText("xdg-screensaver"); break;
        case LockLink::ScreenSaverService: text = "正在使用：" + stepText("org.freedesktop.ScreenSaver.Lock"); break;
        case LockLink::None:
            text = "没有找到可用的锁屏方法。\n请填写一个锁屏命令，例如 i3lock 或 xsecurelock。";
            break;
    }
    if (!facts.lockCommand.empty() && !facts.commandProblem.empty())
        text += "\n填写的锁屏命令无法启动，已跳过：\n" + facts.commandProblem.substr(0, facts.commandProblem.find('\n'));
    return text;
}

std::string lockTryText(const LockResult& result) {
    if (result.locked) return "锁屏成功，使用的是：" + stepText(result.method);
    std::string text = kLockFailedMessage;
    if (!result.tried.empty()) {
        text += "\n试过：";
        for (std::size_t i = 0; i < result.tried.size(); ++i) text += (i ? "、" : "") + stepText(result.tried[i]);
    }
    return text;
}

LockResult tryLock(IdleSource& session, const std::string& lockCommand) {
    LockOptions options;
    options.lockCommand = trimmed(lockCommand);
    return lockWorkstation(session, steadyClock(), options);
}

}  // namespace kalimo
