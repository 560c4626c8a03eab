#pragma once
// The rules of the download window ("下载任务列表"), without widgets: the task table, reading the
// queue from the configuration, handing tasks to the five worker slots, taking their results
// over, the texts of the list, the buttons and the end check. The window calls tick() every
// 1000 ms and endCheck() every 10 000 ms and paints rows().

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "download/DownloadTask.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kalimo {

// One row of the list: "序号", "文件", "大小", "类型", "下载进度", "操作" and the kind number.
struct DownloadRow {
    int task = -1;
    std::string number;
    std::string file;
    std::string size;
    std::string kindName;
    std::string progress;
    std::string action;
    std::string kind;
    std::string note;  // "说明": why a failed task failed, in the user's words
};

// Texts of one task's row (the number is the row's position + 1).
std::string downloadSizeText(const DownloadTask& task);
std::string downloadProgressText(const DownloadTask& task);
std::string downloadActionText(const DownloadTask& task);
// Why a transfer failed, for the user, from the worker's reason (HTTP status, cut short, no
// connection, disk full …).
std::string downloadFailureText(const std::string& reason);

class DownloadManager {
public:
    DownloadManager(const AppContext& ctx, ConfigStore& config, std::array<DownloadSlot, kDownloadSlots>& workerSlots,
                    Clock& clock);

    struct Tick {
        bool show = false;     // FLAG was "1": show the window, centred, in front
        bool rebuilt = false;  // rows were laid out anew
    };
    // Every 1000 ms: FLAG, take-over of slot results, the queue, hand-out.
    Tick tick();

    enum class End { Continue, Quit };
    // Every 10 000 ms: FLAG "9", or the main program's UPDATE_TIME unchanged for the fourth check
    // in a row, cancels everything and asks the process to end.
    End endCheck();

    // "清除已完成": finished and failed tasks leave the list.
    void clearFinished();
    // "全部清除": queued tasks are dropped, transfers cancelled, then as clearFinished.
    void clearAll();
    // "重试": a failed task is queued again. False for any other task.
    bool retry(int task);

    // Rows in list order (transferring, queued, finished), texts up to date.
    std::vector<DownloadRow> rows() const;
    const DownloadTask& task(int index) const { return tasks_[static_cast<std::size_t>(index)]; }
    bool shownOnce() const { return shownOnce_; }
    // Why the last queue entries were dropped (for the log and tests); cleared by every tick.
    const std::vector<std::string>& dropped() const { return dropped_; }

private:
    void takeOverResults();
    bool readQueue(bool& showRequested);
    bool addEntry(const std::string& value);
    void handOut();
    void rebuildRows();
    void updateFromTransferringSlots();

    const AppContext& ctx_;
    ConfigStore& config_;
    std::array<DownloadSlot, kDownloadSlots>& slots_;
    Clock& clock_;
    std::vector<DownloadTask> tasks_;
    std::vector<int> rowOrder_;  // task index per row
    std::uint64_t nextTicket_ = 1;
    bool shownOnce_ = false;
    std::string lastUpdateTime_;
    int sameUpdateTime_ = 0;
    std::vector<std::string> dropped_;
};

}  // namespace kalimo
