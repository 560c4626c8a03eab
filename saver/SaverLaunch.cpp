#include "saver/SaverLaunch.h"

#include "core/Settings.h"

namespace kalimo {

namespace {

bool unusableName(const std::string& name) {
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
           name.find('\0') != std::string::npos;
}

}  // namespace

std::filesystem::path saverFilePath(int saverType, const std::filesystem::path& albumDir,
                                    const std::filesystem::path& flashDir, const std::string& name) {
    if (unusableName(name)) return {};
    if (saverType == kSaverFlash) return flashDir / (name + ".swf");
    return albumDir / (name + ".sc_");
}

LaunchDecision decideLaunch(const LaunchInput& in) {
    LaunchDecision out;
    if (in.saverRunning || in.launchUnderWay) {
        out.action = LaunchAction::Ignore;
        out.reason = "a show is on";
        return out;
    }
    if (in.sessionLocked) {
        out.action = LaunchAction::RestartIdle;
        out.reason = "the session is locked";
        return out;
    }
    if (in.saverType == kSaverChannel) {
        out.action = LaunchAction::Channel;
        return out;
    }
    if (in.saverType == kSaverFlash) {
        if (in.flash == FlashState::Unknown) {
            out.action = LaunchAction::Retry;
            out.reason = "the Flash player has not answered yet";
            return out;
        }
        if (in.flash == FlashState::Missing) {
            out.reason = "no Flash player";
            return out;
        }
    }
    std::string name = in.files.currentText();
    if (name.empty() || name == kNoFileEntry || in.files.entries.size() < 3) {
        out.reason = "no screensaver file chosen";
        return out;
    }
    if (name == kRandomFileEntry) {
        const std::size_t pick = in.random % (in.files.entries.size() - 2) + 2;
        name = in.files.entries[pick];
    }
    const std::filesystem::path file = saverFilePath(in.saverType, in.albumDir, in.flashDir, name);
    if (file.empty() || !in.fileExists || !in.fileExists(file)) {
        out.reason = "the screensaver file is missing";
        out.file = file;
        return out;
    }
    out.action = in.saverType == kSaverFlash ? LaunchAction::Flash : LaunchAction::Album;
    out.file = file;
    return out;
}

std::string previewProblem(int saverType, FlashState flash, const SaverFileList& files,
                           const std::filesystem::path& albumDir, const std::filesystem::path& flashDir,
                           const std::function<bool(const std::filesystem::path&)>& fileExists) {
    if (saverType == kSaverChannel) return {};
    if (saverType == kSaverFlash && flash != FlashState::Available) return "预览失败!\n\n请先下载安装Flash播放器!";
    const std::string name = files.currentText();
    if (name.empty() || name == kNoFileEntry) return "请选择屏幕保护文件!";
    // "随机" previews one of the files; any one that exists will do.
    if (name == kRandomFileEntry) {
        for (std::size_t i = 2; i < files.entries.size(); ++i) {
            const auto file = saverFilePath(saverType, albumDir, flashDir, files.entries[i]);
            if (!file.empty() && fileExists && fileExists(file)) return {};
        }
        return "请确认选择的屏保文件位置是否正确!";
    }
    const auto file = saverFilePath(saverType, albumDir, flashDir, name);
    if (file.empty() || !fileExists || !fileExists(file)) return "请确认选择的屏保文件位置是否正确!";
    return {};
}

std::vector<std::string> splitCommandArguments(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            current += text[++i];
            inArg = true;
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted) return {};
    if (inArg) args.push_back(std::move(current));
    if (!args.empty() && args.front().empty()) return {};
    return args;
}

}  // namespace kalimo
