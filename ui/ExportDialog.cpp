#include "ui/ExportDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace kalimo::ui {

ExportDialog::ExportDialog(ExportOptions base, ExportServices services, QWidget* parent)
    : QDialog(parent), base_(std::move(base)), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("导出视频"));
    setObjectName(QStringLiteral("exportDialog"));
    setStyleSheet(QStringLiteral("QDialog { background: rgb(250,250,250); }"));

    auto* form = new QFormLayout;
    auto* album = new QLabel(QString::fromStdString(base_.albumPath.filename().string()));
    album->setObjectName(QStringLiteral("album"));
    form->addRow(QStringLiteral("相册:"), album);

    target_ = new QLineEdit;
    target_->setObjectName(QStringLiteral("target"));
    target_->setText(QString::fromStdString(defaultExportTarget(base_.albumPath, userVideosDir()).string()));
    auto* browse = new QPushButton(QStringLiteral("浏览"));
    browse->setObjectName(QStringLiteral("browse"));
    auto* row = new QHBoxLayout;
    row->addWidget(target_, 1);
    row->addWidget(browse);
    form->addRow(QStringLiteral("保存到:"), row);

    size_ = new QComboBox;
    size_->setObjectName(QStringLiteral("size"));
    for (const char* s : {"1024 x 768", "1366 x 768", "1280 x 800", "1920 x 1080"}) size_->addItem(QString::fromLatin1(s));
    size_->setCurrentIndex(3);
    form->addRow(QStringLiteral("视频尺寸:"), size_);
    fps_ = new QComboBox;
    fps_->setObjectName(QStringLiteral("fps"));
    fps_->addItems({QStringLiteral("60"), QStringLiteral("30")});
    form->addRow(QStringLiteral("每秒帧数:"), fps_);
    length_ = new QComboBox;
    length_->setObjectName(QStringLiteral("length"));
    for (const ExportLength& l : kExportLengths) length_->addItem(QString::fromUtf8(l.text));
    form->addRow(QStringLiteral("视频长度:"), length_);

    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));

    start_ = new QPushButton(QStringLiteral("导 出"));
    start_->setObjectName(QStringLiteral("start"));
    cancel_ = new QPushButton(QStringLiteral("取 消"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    resize(460, 230);

    timer_ = new QTimer(this);
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &ExportDialog::poll);
    connect(browse, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(start_, &QPushButton::clicked, this, &ExportDialog::startExport);
    connect(cancel_, &QPushButton::clicked, this, &ExportDialog::reject);
}

ExportDialog::~ExportDialog() = default;

void ExportDialog::browse() {
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("导出视频"), target_->text(),
                                                      QStringLiteral("MP4 视频 (*.mp4 *.MP4)"));
    if (!file.isEmpty()) target_->setText(file.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive) ? file : file + ".mp4");
}

void ExportDialog::startExport() {
    if (job_ && job_->running()) return;
    if (target_->text().trimmed().isEmpty()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请选择保存的文件!"));
        return;
    }
    ExportOptions options = base_;
    options.target = target_->text().trimmed().toStdString();
    static constexpr int sizes[][2] = {{1024, 768}, {1366, 768}, {1280, 800}, {1920, 1080}};
    options.width = sizes[size_->currentIndex()][0];
    options.height = sizes[size_->currentIndex()][1];
    options.fps = fps_->currentIndex() == 1 ? 30 : 60;
    const int lengthIndex = std::clamp(length_->currentIndex(), 0, int(std::size(kExportLengths)) - 1);
    if (kExportLengths[lengthIndex].seconds > 0) options.seconds = kExportLengths[lengthIndex].seconds;
    else options.seconds.reset();
    // The videos folder may not exist yet on a new account.
    std::error_code ec;
    const std::filesystem::path folder = options.target.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
    std::unique_ptr<SongSource> song = services_.openSong ? services_.openSong(options.albumPath) : nullptr;
    job_ = std::make_unique<ExportJob>(options, services_.makeWriter(), std::move(song));
    job_->start();
    start_->setEnabled(false);
    status_->setText(QStringLiteral("正在导出..."));
    timer_->start();
}

void ExportDialog::poll() {
    if (!job_) return;
    bar_->setValue(job_->percent());
    const ExportProgress p = job_->progress();
    if (p.framesDone > 0) status_->setText(QString::fromStdString(progressLine(p)));
    if (!job_->done()) return;
    timer_->stop();
    start_->setEnabled(true);
    const ExportResult r = job_->result();
    job_.reset();
    if (r.ok) {
        bar_->setValue(100);
        status_->setText(QStringLiteral("导出完成! %1 秒").arg(r.seconds, 0, 'f', 1));
    } else if (r.cancelled) {
        bar_->setValue(0);
        status_->setText(QStringLiteral("已取消"));
    } else {
        bar_->setValue(0);
        status_->setText(QStringLiteral("导出失败"));
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("导出失败: %1").arg(QString::fromStdString(r.error)));
    }
}

void ExportDialog::reject() {
    // A running export is cancelled first; the window stays until it has cleaned up.
    if (job_ && job_->running()) {
        job_->cancel();
        status_->setText(QStringLiteral("正在取消..."));
        return;
    }
    QDialog::reject();
}

}  // namespace kalimo::ui
