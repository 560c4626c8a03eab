#pragma once
// The download task list "下载任务列表": a thin window over DownloadManager. It starts hidden out
// of sight, shows itself when the main program sets FLAG = "1", and only hides on close; the
// process ends on the end check.

#include "download/DownloadManager.h"

#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <functional>

class QTableWidget;

namespace kalimo::ui {

class DownloadWindow : public QDialog {
    Q_OBJECT
public:
    // `openPath` opens a folder or a downloaded file with the desktop.
    DownloadWindow(const AppContext& ctx, DownloadManager& manager,
                   std::function<void(const std::filesystem::path&)> openPath, QWidget* parent = nullptr);

    // Runs one 1000 ms step at once (tests and the tool).
    void tickNow() { onTick(); }

signals:
    // The end check decided that the process ends.
    void quitRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override { hide(); }

private:
    void onTick();
    void onEndCheck();
    void refreshRows(bool rebuilt);
    void showCentred();
    void onCellClicked(int row, int column);
    void retrySelected();

    const AppContext& ctx_;
    DownloadManager& manager_;
    std::function<void(const std::filesystem::path&)> openPath_;
    QTableWidget* list_ = nullptr;
    QTimer tick_;
    QTimer endCheck_;
};

}  // namespace kalimo::ui
