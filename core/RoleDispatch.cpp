#include "core/RoleDispatch.h"

#include "core/CommandLine.h"
#include "core/IniDocument.h"

#include <algorithm>

namespace kalimo {
namespace {

// Where `sw` starts in the command line, searched after the executable path so that a folder
// name can never pass for a switch.
std::size_t findSwitch(const std::string& commandLine, std::string_view sw) {
    std::size_t firstComma = commandLine.find(',');
    if (firstComma == std::string::npos) return std::string::npos;
    return commandLine.find(sw, firstComma + 1);
}

// The command line from the switch on, without the switch and without any blank.
std::string argumentAfter(const std::string& commandLine, std::string_view sw) {
    std::size_t at = findSwitch(commandLine, sw);
    if (at == std::string::npos) return {};
    std::string arg = commandLine.substr(at + sw.size());
    arg.erase(std::remove(arg.begin(), arg.end(), ' '), arg.end());
    return arg;
}

}  // namespace

RoleRequest dispatchRole(std::string commandLine) {
    RoleRequest r;
    commandLine.erase(std::remove(commandLine.begin(), commandLine.end(), '"'), commandLine.end());
    r.commandLine = std::move(commandLine);
    r.modeText = commandField(r.commandLine, 2, ".*");
    const std::string& mode = r.modeText;
    auto has = [&](std::string_view sw) { return mode.find(sw) != std::string::npos; };

    if (has("-MusicCheck")) {
        r.role = Role::MusicCheck;
        std::size_t at = findSwitch(r.commandLine, "-MusicCheck");
        std::string text = at == std::string::npos ? mode : r.commandLine.substr(at);
        r.checkPath = commandField(text, 2, "*");
        r.checkNumber = leadingInt(commandField(text, 3, "*"));
        r.argument = text;
    } else if (has("-AppManage")) {
        r.role = Role::AppManage;
        r.argument = argumentAfter(r.commandLine, "-AppManage");
    } else if (has("-DLFile")) {
        r.role = Role::DownloadManager;
        r.mutexName = kDownloadMutex;
    } else if (has("-AppFlat")) {
        r.role = Role::AppFlat;
        r.argument = mode;
        r.mutexName = kAppFlatMutex;
    } else if (has("-WebInfo")) {
        r.role = Role::WebInfo;
        r.argument = argumentAfter(r.commandLine, "-WebInfo");
        r.mutexName = kWebInfoMutex;
    } else if (has("-Hide")) {
        r.role = Role::Main;
        r.hidden = true;
        r.argument = "-Hide";
        r.mutexName = kMainMutex;
    } else {
        r.role = Role::Main;
        r.argument = mode;
        r.mutexName = kMainMutex;
    }
    return r;
}

std::string commandLineFromArgs(std::string_view executable, const std::vector<std::string>& args) {
    // A comma in the program's folder would shift every field; the path itself is never read
    // back from the command line, so its commas are written as '*'.
    std::string line(executable);
    std::replace(line.begin(), line.end(), ',', '*');
    if (args.empty()) return line;
    const std::string& first = args.front();
    std::size_t lead = first.find_first_not_of(' ');
    bool grammarForm = lead != std::string::npos && first[lead] == ',';
    line += grammarForm ? " " : " ,";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += grammarForm ? ' ' : ',';
        line += grammarForm && i == 0 ? first.substr(lead) : args[i];
    }
    return line;
}

}  // namespace kalimo
