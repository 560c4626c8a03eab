// The download task list forwards to its rules: it stays out of sight until FLAG = "1", paints the
// rows the manager gives, opens folders and finished files, and its buttons clear the list.
#include "core/Settings.h"
#include "download/DownloadKinds.h"
#include "download/DownloadManager.h"
#include "support/TempDir.h"
#include "ui/DownloadWindow.h"
#include "support/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

QStringList rowTexts(QTableWidget* list, int row) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << (list->item(row, c) ? list->item(row, c)->text() : QString());
    return out;
}

TEST(DownloadWindowWidget, ShowsOnFlagPaintsRowsAndItsButtonsWork) {
    test::application<QApplication>();
    TempDir dir;
    AppContext ctx;
    setPaths(ctx, dir.path());
    ctx.configFile = dir / "cfty.xl";
    ConfigStore config(ctx.configFile);
    std::array<DownloadSlot, kDownloadSlots> workerSlots;
    FakeClock clock;
    DownloadManager manager(ctx, config, workerSlots, clock);
    std::vector<fs::path> opened;
    ui::DownloadWindow window(ctx, manager, [&](const fs::path& p) { opened.push_back(p); });

    auto* list = window.findChild<QTableWidget*>("downloadList");
    ASSERT_TRUE(list);
    EXPECT_EQ(window.windowTitle(), "下载任务列表");
    QStringList headers;
    for (int c = 0; c < 5; ++c) headers << list->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"序号", "文件", "大小", "类型", "下载进度"}));

    // A queue entry without FLAG is listed, but the window stays hidden.
    config.writeString(kDownloadSection, "DL_1", "1,http://127.0.0.1/a.sc_,a.sc_");
    config.writeString(kDownloadSection, "DL_2", "3,http://127.0.0.1/m.swf,m.swf");
    window.tickNow();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(list->rowCount(), 2);

    config.writeString(kDownloadSection, "FLAG", "1");
    window.tickNow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(735, 480));  // room for "说明"

    // The first task finishes in its slot, the second fails; the next tick paints both.
    for (DownloadSlot& s : workerSlots) {
        if (s.state.load() != kDownloadQueued) continue;
        s.totalBytes = 4096;
        s.doneBytes = 4096;
        fs::create_directories(s.localPath.parent_path());
        s.state = s.kind == 1 ? kDownloadDone : kDownloadFailed;
    }
    window.tickNow();
    ASSERT_EQ(list->rowCount(), 2);
    QStringList done = rowTexts(list, 0), failed = rowTexts(list, 1);
    EXPECT_EQ(done.mid(1, 4), QStringList({"a.sc_", "     4k", QString::fromStdString(downloadKindName(1)), "100%"}));
    EXPECT_EQ(done[5], "打开");
    EXPECT_EQ(failed[4], "失败");
    EXPECT_EQ(failed[5], "重试");
    EXPECT_EQ(failed[7], "下载失败");  // the worker gave no reason here

    // A double click on a finished row opens its folder; on a failed one it tries again.
    emit list->cellDoubleClicked(0, 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], downloadKindFolder(ctx, 1));
    emit list->cellDoubleClicked(1, 1);
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(list->rowCount(), 2);
    for (int r = 0; r < 2; ++r) EXPECT_NE(rowTexts(list, r)[4], "失败") << r;

    // The folder buttons open their kinds' folders.
    window.findChild<QPushButton*>("flashFolderButton")->click();
    window.findChild<QPushButton*>("wallpaperFolderButton")->click();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1], downloadKindFolder(ctx, 3));
    EXPECT_EQ(opened[2], downloadKindFolder(ctx, 5));

    // Escape and Enter never close the list; "关 闭" only hides it.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        EXPECT_TRUE(window.isVisible());
    }
    window.findChild<QPushButton*>("clearFinishedButton")->click();
    EXPECT_EQ(list->rowCount(), 1) << "the retried task is queued, not finished";
    window.findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace kalimo
