#include "launcher/ShortcutJobs.h"

#include "core/FileIO.h"
#include "core/IniDocument.h"
#include "launcher/DesktopEntries.h"
#include "launcher/ShortcutRecord.h"
#include "launcher/SystemTable.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <cstdlib>

namespace kalimo::launcher {

namespace fs = std::filesystem;

ShortcutEnvironment ShortcutEnvironment::fromEnvironment() {
    ShortcutEnvironment env;
    env.applicationFolders =
        launcher::applicationFolders(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), std::getenv("HOME"));
    const char* path = std::getenv("PATH");
    env.pathVariable = path ? path : "/usr/local/bin:/usr/bin:/bin";
    env.documents = documentsFolder(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
    env.desktops = currentDesktops(std::getenv("XDG_CURRENT_DESKTOP"));
    return env;
}

SearchOutcome searchPrograms(ConfigStore& config, const ShortcutEnvironment& env, const std::function<bool()>& cancelled) {
    SearchOutcome outcome;
    // 1. The records whose program is still there start the new list.
    std::vector<std::string> list;
    for (const std::string& text : readSectionTexts(config, kUserSection)) {
        if (text.empty()) continue;
        std::error_code ec;
        const std::string path = parseShortcut(text).command;
        if (!path.empty() && fs::exists(path, ec) && std::find(list.begin(), list.end(), text) == list.end())
            list.push_back(text);
    }
    config.update([&](IniDocument& doc) {
        for (std::size_t i = 0; i < list.size(); ++i) doc.set(kUserSection.name, "T_" + std::to_string(i + 1), list[i]);
    });
    // 2-4. Known programs among the installed entries, in the table's order.
    const EntryScan scan = scanDesktopEntries(env.applicationFolders, cancelled);
    outcome.cancelled = scan.cancelled;
    auto usable = [&](const DesktopEntry& entry) {
        // The record format cannot hold a '*'; such a path would read back as another one.
        return entryShownIn(entry, env.desktops) && entryInstalled(entry, env.pathVariable) &&
               entry.file.string().find('*') == std::string::npos;
    };
    std::set<std::string> knownIds;
    for (const KnownProgram& known : knownPrograms()) {
        knownIds.insert(known.desktopId);
        if (int(list.size()) >= kUserSection.capacity) continue;
        auto it = scan.entries.find(known.desktopId);
        if (it == scan.entries.end() || !usable(it->second)) continue;
        const std::string path = it->second.file.string();
        const std::string text = formatUserShortcut(known.name, path);
        if (std::find(list.begin(), list.end(), text) != list.end()) continue;
        list.push_back(text);
        outcome.added.push_back(text);
        config.writeString(kUserSection.name, "T_" + std::to_string(list.size()), text);
    }
    // The other applications, by name, with none whose entry is listed already.
    std::set<std::string> listedPaths;
    for (const std::string& text : list) listedPaths.insert(parseShortcut(text).command);
    std::vector<const DesktopEntry*> others;
    for (const auto& [id, entry] : scan.entries)
        if (!knownIds.count(id) && !entry.name.empty() && !listedPaths.count(entry.file.string()) && usable(entry))
            others.push_back(&entry);
    std::stable_sort(others.begin(), others.end(), [](const DesktopEntry* a, const DesktopEntry* b) { return a->name < b->name; });
    for (const DesktopEntry* entry : others) outcome.others.push_back(formatUserShortcut(entry->name, entry->file.string()));
    // 5. The end, also after a cancel: the window shows what was found so far.
    outcome.count = int(list.size());
    config.update([&](IniDocument& doc) {
        doc.set(kUserSection.name, "COUNT", std::to_string(list.size()));
        doc.remove(kUserSection.name, "REFRESH");
        for (int i = int(list.size()) + 1; i <= kUserSection.capacity; ++i)
            doc.remove(kUserSection.name, "T_" + std::to_string(i));
    });
    return outcome;
}

std::vector<std::string> driveRecords(const ShortcutEnvironment& env) {
    std::vector<std::string> records;
    std::string mountinfo;
    if (auto bytes = readWholeFile(env.mountinfo, 4u << 20))
        mountinfo.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    for (const MountedVolume& volume : parseMountInfo(mountinfo, env.byLabelDir))
        if (volume.mountPoint.find('*') == std::string::npos)
            records.push_back(formatUserShortcut(driveName(volume), volume.mountPoint));
    if (!env.documents.empty()) records.push_back(formatUserShortcut("我的文档", env.documents.string()));
    return records;
}

int buildDriveList(ConfigStore& config, const ShortcutEnvironment& env) {
    const std::vector<std::string> records = driveRecords(env);
    int count = 0;
    config.update([&](IniDocument& doc) {
        std::vector<std::string> list = readSectionTexts(doc, kDocumentSection);
        for (const std::string& record : records)
            if (std::find(list.begin(), list.end(), record) == list.end() && int(list.size()) < kDocumentSection.capacity)
                list.push_back(record);
        writeSectionInto(doc, kDocumentSection, list);
        count = int(list.size());
    });
    return count;
}

bool ShortcutJobs::ask(std::uint8_t job) {
    std::uint8_t current = request_.load();
    while (current == kRequestIdle || current == kRequestFinished)
        if (request_.compare_exchange_weak(current, job)) {
            wakeWorker();
            return true;
        }
    return false;
}

void ShortcutJobs::cancel() {
    std::uint8_t current = request_.load();
    while (current == kRequestSearch || current == kRequestDrives || current == kRequestRunning)
        if (request_.compare_exchange_weak(current, kRequestCancel)) {
            wakeWorker();
            return;
        }
}

void ShortcutJobs::wakeWorker() {
    { std::lock_guard lock(wakeMutex_); }
    wake_.notify_all();
}

void ShortcutJobs::acknowledge() {
    std::uint8_t finished = kRequestFinished;
    request_.compare_exchange_strong(finished, kRequestIdle);
}

SearchOutcome ShortcutJobs::lastSearch() const {
    std::lock_guard lock(resultMutex_);
    return lastSearch_;
}

void ShortcutJobs::turn() {
    std::uint8_t job = request_.load();
    if (job == kRequestCancel) {
        // Cancelled before it started: there is nothing to finish.
        request_.compare_exchange_strong(job, kRequestFinished);
        return;
    }
    if (job != kRequestSearch && job != kRequestDrives) return;
    if (!request_.compare_exchange_strong(job, kRequestRunning)) return;
    if (job == kRequestSearch) {
        SearchOutcome outcome = searchPrograms(config_, env_, [this] { return request_.load() == kRequestCancel; });
        std::lock_guard lock(resultMutex_);
        lastSearch_ = std::move(outcome);
    } else {
        buildDriveList(config_, env_);
    }
    request_.store(kRequestFinished);
}

void ShortcutJobs::startThread() {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] {
        // Asleep until a job or a cancel is asked for: an idle program must not wake every few ms.
        while (!stop_.load()) {
            turn();
            std::unique_lock lock(wakeMutex_);
            wake_.wait(lock, [this] {
                const std::uint8_t r = request_.load();
                return stop_.load() || r == kRequestSearch || r == kRequestDrives || r == kRequestCancel;
            });
        }
    });
}

void ShortcutJobs::stopThread() {
    stop_ = true;
    wakeWorker();
    if (thread_.joinable()) thread_.join();
}

}  // namespace kalimo::launcher
