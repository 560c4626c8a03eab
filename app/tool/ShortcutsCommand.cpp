// kalimo-tool shortcuts: the system page's lists without windows, calling the same code.
#include "ToolCommand.h"
#include "ToolStatus.h"

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Process.h"
#include "launcher/ListManager.h"
#include "launcher/ShortcutJobs.h"
#include "launcher/ShortcutRecord.h"
#include "launcher/SystemTable.h"
#include "platform/ExecutablePath.h"
#include "platform/SystemProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kalimo::tool {
namespace {

namespace fs = std::filesystem;
using namespace launcher;

const char* kUsage =
    "shortcuts search [--cancel-after MS] | drives | table | confirm 1|2|3 [ROW]... | launch 1|2|3 N  "
    "(confirm: mode 1 ROW is a table name to check, modes 2 and 3 ROW is NAME=PATH; prints the section's keys)";

fs::path configFile() {
    return programDirectoryFor(platform::executablePath(), std::getenv("KALIMO_HOME")) / "cfty.xl";
}

void printSection(const ConfigStore& config, const ShortcutSection& section) {
    const IniDocument doc = config.load();
    for (const std::string& key : doc.keys(section.name))
        std::printf("%s=%s\n", key.c_str(), doc.get(section.name, key).value_or("").c_str());
}

int shortcutsCommand(const std::vector<std::string>& args) {
    const std::string sub = args.empty() ? "" : args[0];
    ConfigStore config(configFile());
    ShortcutEnvironment env = ShortcutEnvironment::fromEnvironment();
    if (sub == "search" && (args.size() == 1 || (args.size() == 3 && args[1] == "--cancel-after"))) {
        long long cancelAfter = -1;
        if (args.size() == 3 && !parseInt(args[2], 0, 3600000, cancelAfter)) return wrongUse("--cancel-after MS");
        ShortcutJobs jobs(config, env);
        const auto start = std::chrono::steady_clock::now();
        jobs.requestSearch();
        jobs.startThread();
        bool cancelled = false;
        while (!jobs.finished()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!cancelled && cancelAfter >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(cancelAfter)) {
                jobs.cancel();
                cancelled = true;
            }
        }
        jobs.stopThread();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        printSection(config, kUserSection);
        // The other installed programs, which the list manager offers unchecked.
        for (const std::string& other : jobs.lastSearch().others) std::printf("offered=%s\n", other.c_str());
        std::fprintf(stderr, "search: %zu added, %zu more offered, in %.1f ms%s\n", jobs.lastSearch().added.size(),
                     jobs.lastSearch().others.size(), ms, jobs.lastSearch().cancelled ? " (cancelled)" : "");
        return 0;
    }
    if (sub == "drives" && args.size() == 1) {
        ShortcutJobs jobs(config, env);
        jobs.requestDrives();
        jobs.turn();
        printSection(config, kDocumentSection);
        return 0;
    }
    if (sub == "table" && args.size() == 1) {
        for (const ShortcutRecord& record : availableSystemRecords(pathFinder(env.pathVariable)))
            std::printf("%s\n", formatShortcut(record).c_str());
        return 0;
    }
    if (sub == "confirm" && args.size() >= 2) {
        long long mode = 0;
        if (!parseInt(args[1], 1, 3, mode)) return wrongUse("confirm 1|2|3 [ROW]...");
        const ShortcutSection& section = sectionFor(int(mode));
        ListManager manager(int(mode), mode == 1 ? std::vector<std::string>{} : std::vector<std::string>{},
                            mode == 1 ? availableSystemRecords(pathFinder(env.pathVariable)) : std::vector<ShortcutRecord>{});
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (mode == 1) {
                bool found = false;
                for (std::size_t r = 0; r < manager.rows().size(); ++r)
                    if (manager.rows()[r].name == args[i]) {
                        manager.setChecked(r, true);
                        found = true;
                    }
                if (!found) return fail("no system program '" + args[i] + "' on this machine ('shortcuts table' lists them)");
            } else {
                const auto eq = args[i].find('=');
                if (eq == std::string::npos) return wrongUse("ROW is NAME=PATH");
                const std::string name = args[i].substr(0, eq), path = args[i].substr(eq + 1);
                if (auto check = checkAddShortcut(mode == 3 && fs::is_directory(path) ? AddKind::Folder : AddKind::ProgramOrDocument, name, path))
                    return fail(check->message + " (" + args[i] + ")");
                manager.add(name, path);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        if (!manager.confirm(config)) return fail("cannot write " + config.file().string());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        printSection(config, section);
        std::fprintf(stderr, "confirm: %zu rows in %.1f ms\n", manager.confirmedTexts().size(), ms);
        return 0;
    }
    if (sub == "launch" && args.size() == 3) {
        long long mode = 0, n = 0;
        if (!parseInt(args[1], 1, 3, mode) || !parseInt(args[2], 1, 299, n)) return wrongUse("launch 1|2|3 N");
        const auto texts = readSectionTexts(config, sectionFor(int(mode)));
        if (std::size_t(n) > texts.size() || texts[std::size_t(n - 1)].empty()) return fail("no shortcut T_" + args[2]);
        const ShortcutRecord record = parseShortcut(texts[std::size_t(n - 1)]);
        platform::SystemProcess process;
        if (!launchShortcut(record, process)) return fail("could not start '" + record.command + "'");
        std::printf("started %s\n", record.name.c_str());
        return 0;
    }
    return wrongUse(std::string("usage: ") + kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("shortcuts", kUsage, shortcutsCommand);

}  // namespace kalimo::tool
