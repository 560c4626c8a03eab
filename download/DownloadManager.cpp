#include "download/DownloadManager.h"

#include "core/CommandLine.h"
#include "core/IniDocument.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "download/DownloadKinds.h"

#include <cstdio>

namespace kalimo {

namespace {

bool live(int state) { return state == kDownloadQueued || state == kDownloadTransferring; }

}  // namespace

std::string downloadSizeText(const DownloadTask& t) {
    if (t.state == kDownloadQueued) return "-------";
    char text[32];
    std::snprintf(text, sizeof text, "% 6lldk", static_cast<long long>(t.totalBytes / 1024));
    return text;
}

std::string downloadProgressText(const DownloadTask& t) {
    if (t.state == kDownloadQueued) return "----";
    if (t.state == kDownloadFailed) return "失败";
    if (t.state == kDownloadDone) return "100%";
    if (t.totalBytes <= 0) return "  0%";
    if (t.doneBytes == t.totalBytes) return "100%";
    char text[16];
    std::snprintf(text, sizeof text, "% 3d%%", static_cast<int>(t.doneBytes * 100 / (t.totalBytes + 1)));
    return text;
}

std::string downloadActionText(const DownloadTask& t) {
    if (t.state == kDownloadDone) return "打开";
    return t.state == kDownloadFailed ? "重试" : "删除";
}

std::string downloadFailureText(const std::string& reason) {
    auto has = [&](const char* part) {
        const std::string p(part);
        auto lower = [](std::string s) {
            for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            return s;
        };
        return lower(reason).find(lower(p)) != std::string::npos;
    };
    if (reason.rfind("HTTP status ", 0) == 0) {
        const std::string code = reason.substr(12);
        if (code == "404") return "服务器上没有这个文件（404）";
        return "服务器拒绝了下载（" + code + "）";
    }
    if (has("No space left")) return "磁盘已满";
    if (has("Permission denied") || has("Read-only file system")) return "没有权限写入下载目录";
    if (has("short body") || has("transfer closed") || has("partial file")) return "下载中断，文件不完整";
    if (has("not an http or https")) return "地址无效（只能下载 http 和 https 地址）";
    if (has("resolve host")) return "找不到服务器";
    if (has("refused") || has("connect")) return "无法连接服务器";
    if (has("timed out") || has("no data for")) return "服务器没有响应";
    if (has("no Content-Length") || has("empty file")) return "服务器没有给出文件大小";
    if (has("longer than announced")) return "文件比服务器所说的长";
    if (reason.empty()) return "下载失败";
    return "下载失败：" + reason;
}

DownloadManager::DownloadManager(const AppContext& ctx, ConfigStore& config,
                                 std::array<DownloadSlot, kDownloadSlots>& workerSlots, Clock& clock)
    : ctx_(ctx), config_(config), slots_(workerSlots), clock_(clock), tasks_(kDownloadTasks) {
    for (int i = 0; i < kDownloadTasks; ++i) tasks_[static_cast<std::size_t>(i)].index = i;
}

DownloadManager::Tick DownloadManager::tick() {
    dropped_.clear();
    Tick result;
    takeOverResults();
    bool showRequested = false;
    bool added = readQueue(showRequested);
    if (showRequested) {
        result.show = true;
        shownOnce_ = true;
    }
    handOut();
    if (added) {
        rebuildRows();
        result.rebuilt = true;
    } else if (shownOnce_) {
        updateFromTransferringSlots();
    }
    return result;
}

void DownloadManager::takeOverResults() {
    bool changed = false;
    for (auto& slot : slots_) {
        int state = slot.state.load(std::memory_order_acquire);
        if (state != kDownloadTransferring && state != kDownloadDone && state != kDownloadFailed) continue;
        DownloadTask* task = nullptr;
        if (slot.taskIndex >= 0 && slot.taskIndex < kDownloadTasks) {
            DownloadTask& t = tasks_[static_cast<std::size_t>(slot.taskIndex)];
            // Only the task this slot was given: a freed (and maybe reused) entry gets nothing.
            if (t.ticket == slot.ticket && t.state == kDownloadTransferring) task = &t;
        }
        if (task) {
            task->totalBytes = slot.totalBytes.load(std::memory_order_relaxed);
            task->doneBytes = slot.doneBytes.load(std::memory_order_relaxed);
        }
        if (state == kDownloadDone || state == kDownloadFailed) {
            if (task) {
                task->state = state;
                if (state == kDownloadDone) task->doneBytes = task->totalBytes;
                task->reason = state == kDownloadFailed ? slot.reason : std::string();
                changed = true;
            }
            slot.taskIndex = -1;
            slot.state.store(kDownloadFree, std::memory_order_release);
        }
    }
    (void)changed;
}

bool DownloadManager::readQueue(bool& showRequested) {
    std::vector<std::string> entries;
    config_.update([&](IniDocument& doc) {
        if (auto flag = doc.get(kDownloadSection, "FLAG"); flag && leadingInt(*flag) == 1) {
            doc.remove(kDownloadSection, "FLAG");
            showRequested = true;
        }
        for (int n = 1; n <= 20; ++n) {
            std::string key = "DL_" + std::to_string(n);
            auto value = doc.get(kDownloadSection, key);
            if (!value || value->empty()) continue;
            entries.push_back(*value);
            doc.remove(kDownloadSection, key);
        }
    });
    bool added = false;
    for (const auto& entry : entries) added = addEntry(entry) || added;
    return added;
}

bool DownloadManager::addEntry(const std::string& value) {
    const int kind = downloadKindOf(value);
    if (kind == 0) {
        dropped_.push_back("kind: " + value);
        return false;
    }
    std::string url = commandField(value, 2, "");
    std::string name = commandField(value, 3, "");
    std::filesystem::path folder = downloadKindFolder(ctx_, kind);
    if (!acceptableDownloadName(name, folder)) {
        dropped_.push_back("name: " + value);
        return false;
    }
    std::filesystem::path target = folder / name;
    for (const auto& t : tasks_) {
        if (live(t.state) && t.localPath == target) {
            // Two transfers into one target would share its temporary.
            dropped_.push_back("duplicate: " + value);
            return false;
        }
    }
    for (auto& t : tasks_) {
        if (t.state != kDownloadFree) continue;
        createDataDirectories(ctx_);
        t.kind = kind;
        t.url = url;
        t.fileName = name;
        t.localPath = target;
        t.totalBytes = t.doneBytes = 0;
        t.reason.clear();
        t.ticket = nextTicket_++;
        t.state = kDownloadQueued;
        return true;
    }
    dropped_.push_back("full: " + value);
    return false;
}

void DownloadManager::handOut() {
    for (auto& t : tasks_) {
        if (t.state != kDownloadQueued) continue;
        DownloadSlot* free = nullptr;
        for (auto& slot : slots_)
            if (slot.state.load(std::memory_order_acquire) == kDownloadFree) {
                free = &slot;
                break;
            }
        if (!free) return;
        free->taskIndex = t.index;
        free->ticket = t.ticket;
        free->kind = t.kind;
        free->url = t.url;
        free->localPath = t.localPath;
        free->fileName = t.fileName;
        free->totalBytes.store(0, std::memory_order_relaxed);
        free->doneBytes.store(0, std::memory_order_relaxed);
        free->state.store(kDownloadQueued, std::memory_order_release);
        wakeWorker(*free);
        t.state = kDownloadTransferring;
    }
}

void DownloadManager::rebuildRows() {
    rowOrder_.clear();
    for (auto& t : tasks_) t.row = -1;
    for (int pass : {kDownloadTransferring, kDownloadQueued, kDownloadDone}) {
        for (auto& t : tasks_) {
            bool match = pass == kDownloadDone ? (t.state == kDownloadDone || t.state == kDownloadFailed) : t.state == pass;
            if (!match) continue;
            t.row = static_cast<int>(rowOrder_.size());
            rowOrder_.push_back(t.index);
        }
    }
}

void DownloadManager::updateFromTransferringSlots() {
    for (auto& slot : slots_) {
        if (slot.state.load(std::memory_order_acquire) != kDownloadTransferring) continue;
        if (slot.taskIndex < 0) continue;
        DownloadTask& t = tasks_[static_cast<std::size_t>(slot.taskIndex)];
        if (t.ticket != slot.ticket || t.state != kDownloadTransferring) continue;
        t.totalBytes = slot.totalBytes.load(std::memory_order_relaxed);
        t.doneBytes = slot.doneBytes.load(std::memory_order_relaxed);
    }
}

std::vector<DownloadRow> DownloadManager::rows() const {
    std::vector<DownloadRow> out;
    out.reserve(rowOrder_.size());
    for (int index : rowOrder_) {
        const DownloadTask& t = tasks_[static_cast<std::size_t>(index)];
        DownloadRow row;
        row.task = index;
        row.number = std::to_string(out.size() + 1);
        row.file = t.fileName;
        if (t.state == kDownloadFree) {
            out.push_back(std::move(row));  // freed since the last rebuild: an empty row until then
            continue;
        }
        row.size = downloadSizeText(t);
        row.kindName = downloadKindName(t.kind);
        row.progress = downloadProgressText(t);
        row.action = downloadActionText(t);
        row.kind = std::to_string(t.kind);
        if (t.state == kDownloadFailed) row.note = downloadFailureText(t.reason);
        out.push_back(std::move(row));
    }
    return out;
}

bool DownloadManager::retry(int index) {
    if (index < 0 || index >= kDownloadTasks) return false;
    DownloadTask& t = tasks_[static_cast<std::size_t>(index)];
    if (t.state != kDownloadFailed) return false;
    for (const auto& other : tasks_)
        if (live(other.state) && other.localPath == t.localPath) return false;  // one transfer per target
    t.state = kDownloadQueued;
    t.ticket = nextTicket_++;
    t.totalBytes = t.doneBytes = 0;
    t.reason.clear();
    handOut();
    rebuildRows();
    return true;
}

void DownloadManager::clearFinished() {
    takeOverResults();
    for (auto& t : tasks_)
        if (t.state == kDownloadDone || t.state == kDownloadFailed) t.state = kDownloadFree;
    rebuildRows();
}

void DownloadManager::clearAll() {
    for (auto& t : tasks_)
        if (t.state == kDownloadQueued) t.state = kDownloadFree;
    for (auto& slot : slots_) {
        for (int from : {kDownloadQueued, kDownloadTransferring}) {
            int expected = from;
            if (slot.state.compare_exchange_strong(expected, kDownloadCancel, std::memory_order_acq_rel)) {
                wakeWorker(slot);
                break;
            }
        }
    }
    for (auto& t : tasks_)
        if (t.state == kDownloadTransferring) t.state = kDownloadFree;
    clock_.sleepMs(300);
    clearFinished();
}

DownloadManager::End DownloadManager::endCheck() {
    bool quit = false;
    config_.update([&](IniDocument& doc) {
        if (auto flag = doc.get(kDownloadSection, "FLAG"); flag && leadingInt(*flag) == 9) {
            doc.remove(kDownloadSection, "FLAG");
            quit = true;
        }
    });
    if (!quit) {
        std::string stamp = config_.load().get(kConfigSection, "UPDATE_TIME").value_or("");
        if (stamp != lastUpdateTime_) {
            lastUpdateTime_ = stamp;
            sameUpdateTime_ = 0;
        } else if (++sameUpdateTime_ >= 4) {
            quit = true;
        }
    }
    if (!quit) return End::Continue;
    clearAll();
    return End::Quit;
}

}  // namespace kalimo
