#include "ui/DownloadWindow.h"

#include "download/DownloadKinds.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kalimo::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kWidth = 735;

}  // namespace

DownloadWindow::DownloadWindow(const AppContext& ctx, DownloadManager& manager,
                               std::function<void(const std::filesystem::path&)> openPath, QWidget* parent)
    : QDialog(parent), ctx_(ctx), manager_(manager), openPath_(std::move(openPath)) {
    setObjectName("downloadWindow");
    setWindowTitle(QStringLiteral("下载任务列表"));
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");

    list_ = new QTableWidget(0, 8, this);
    list_->setObjectName("downloadList");
    list_->setHorizontalHeaderLabels({"序号", "文件", "大小", "类型", "下载进度", "操作", "", "说明"});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    // "说明" says why a transfer failed.
    const int widths[] = {1, 230, 80, 80, 80, 0, 0, 200};
    for (int c = 0; c < 8; ++c) list_->setColumnWidth(c, widths[c]);
    list_->horizontalHeader()->setStretchLastSection(true);
    // The two last columns carry data for the program, not for the eye.
    list_->setColumnHidden(5, true);
    list_->setColumnHidden(6, true);
    connect(list_, &QTableWidget::cellDoubleClicked, this, &DownloadWindow::onCellClicked);

    auto* clearDone = new QPushButton(QStringLiteral("清除已完成"), this);
    clearDone->setObjectName("clearFinishedButton");
    auto* clearAll = new QPushButton(QStringLiteral("全部清除"), this);
    clearAll->setObjectName("clearAllButton");
    auto* retry = new QPushButton(QStringLiteral("重试"), this);
    retry->setObjectName("retryButton");
    retry->setToolTip(QStringLiteral("重新下载选中的失败任务"));
    connect(retry, &QPushButton::clicked, this, &DownloadWindow::retrySelected);
    auto* close = new QPushButton(QStringLiteral("关 闭"), this);
    close->setObjectName("closeButton");
    connect(clearDone, &QPushButton::clicked, this, [this] {
        manager_.clearFinished();
        refreshRows(true);
    });
    connect(clearAll, &QPushButton::clicked, this, [this] {
        manager_.clearAll();
        refreshRows(true);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    auto* folders = new QHBoxLayout;
    folders->addWidget(new QLabel(QStringLiteral("文件目录："), this));
    struct Folder {
        const char* label;
        const char* name;
        int kind;
    };
    for (const Folder& f : {Folder{"屏保相册", "albumFolderButton", 1}, Folder{"相册模板", "albumTemplateFolderButton", 2},
                            Folder{"Flash动画", "flashFolderButton", 3}, Folder{"主题模板", "themeFolderButton", 4},
                            Folder{"桌面墙纸", "wallpaperFolderButton", 5}}) {
        auto* b = new QPushButton(QString::fromUtf8(f.label), this);
        b->setObjectName(f.name);
        int kind = f.kind;
        connect(b, &QPushButton::clicked, this, [this, kind] {
            if (openPath_) openPath_(downloadKindFolder(ctx_, kind));
        });
        folders->addWidget(b);
    }
    folders->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clearDone);
    buttons->addWidget(clearAll);
    buttons->addWidget(retry);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(folders);
    layout->addLayout(buttons);

    // Out of sight until the main program asks for the window.
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(screen.width() + 100, screen.height() + 100, 10, 10);

    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &DownloadWindow::onTick);
    tick_.start();
    endCheck_.setInterval(10000);
    connect(&endCheck_, &QTimer::timeout, this, &DownloadWindow::onEndCheck);
    endCheck_.start();
}

void DownloadWindow::onTick() {
    DownloadManager::Tick t = manager_.tick();
    if (t.show) showCentred();
    if (t.rebuilt || manager_.shownOnce()) refreshRows(t.rebuilt);
}

void DownloadWindow::onEndCheck() {
    if (manager_.endCheck() == DownloadManager::End::Quit) {
        tick_.stop();
        endCheck_.stop();
        emit quitRequested();
    }
}

void DownloadWindow::showCentred() {
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                    : QRect(0, 0, 1024, 768);
    // Wider than the list's first columns: "说明" beside them says why a download failed.
    setGeometry(screen.x() + (screen.width() - kWidth) / 2, screen.y() + (screen.height() - 480) / 2, kWidth, 480);
    show();
    raise();
    activateWindow();
}

void DownloadWindow::refreshRows(bool rebuilt) {
    auto rows = manager_.rows();
    if (rebuilt || list_->rowCount() != static_cast<int>(rows.size())) list_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const DownloadRow& row = rows[static_cast<std::size_t>(r)];
        const std::string* cells[] = {&row.number,   &row.file,   &row.size, &row.kindName,
                                      &row.progress, &row.action, &row.kind, &row.note};
        for (int c = 0; c < 8; ++c) {
            QTableWidgetItem* item = list_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                if (c >= 2 && c <= 4) item->setTextAlignment(Qt::AlignCenter);
                list_->setItem(r, c, item);
            }
            QString text = q(*cells[c]);
            if (item->text() != text) item->setText(text);
        }
    }
}

void DownloadWindow::onCellClicked(int row, int) {
    auto rows = manager_.rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const DownloadTask& t = manager_.task(rows[static_cast<std::size_t>(row)].task);
    if (t.state == kDownloadDone && openPath_) openPath_(t.localPath.parent_path());
    else if (t.state == kDownloadFailed && manager_.retry(t.index)) refreshRows(true);
}

void DownloadWindow::retrySelected() {
    auto rows = manager_.rows();
    std::vector<int> tasks;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        if (index.row() >= 0 && index.row() < static_cast<int>(rows.size()))
            tasks.push_back(rows[static_cast<std::size_t>(index.row())].task);
    bool any = false;
    for (int task : tasks) any = manager_.retry(task) || any;
    if (any) refreshRows(true);
}

void DownloadWindow::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape never close the list.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DownloadWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

}  // namespace kalimo::ui
