#include "ui/AlbumMakerDialog.h"

#include "ui/DialogForm.h"

#include "tools/AlbumPhotoProcessing.h"
#include "ui/CropConfiguratorDialog.h"
#include "ui/PhotoCaptionDialog.h"
#include "ui/SceneTextDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace kalimo::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::filesystem::path p(const QLineEdit* e) { return e->text().trimmed().toStdString(); }
}  // namespace

AlbumMakerDialog::AlbumMakerDialog(std::filesystem::path albumDir, std::filesystem::path programDir, Process& process,
                                   Clock& clock, QWidget* parent)
    : QDialog(parent), albumDir_(std::move(albumDir)), programDir_(std::move(programDir)),
      songCheck_(programDir_, process, clock) {
    setObjectName("albumMakerDialog");
    setWindowTitle("制作相册屏保");
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");
    askOverwrite = [this](const QString& question) { return askYesNo(this, question); };
    auto* grid = new QGridLayout(this);
    auto field = [grid](int row, const char* label, const char* name) { return formField(grid, row, label, name); };
    auto button = [grid](int row, int column, const char* text, const char* name) {
        return formButton(grid, row, column, text, name);
    };
    template_ = field(0, "相册模板:", "template");
    photoDir_ = field(1, "相片目录:", "photoDir");
    music_ = field(2, "音乐文件:", "music");
    captions_ = field(3, "文字内容:", "captions");
    name_ = field(4, "保存屏保文件名:", "name");
    auto* browseTemplate = button(0, 2, "浏览", "browseTemplate");
    auto* browsePhotos = button(1, 2, "浏览", "browsePhotos");
    auto* caption = button(1, 3, "字幕", "photoCaptions");
    auto* browseMusic = button(2, 2, "浏览", "browseMusic");
    auto* browseCaptions = button(3, 2, "浏览", "browseCaptions");
    auto* editCaptions = button(3, 3, "添加文字", "editCaptions");
    auto* makeButton = button(5, 2, "制 作", "make");
    grid->addWidget(new QLabel("相片顺序:"), 5, 0);
    order_ = new QComboBox;
    order_->setObjectName("photoOrder");
    order_->addItem(kOrderByName, int(PhotoOrder::Name));
    order_->addItem(kOrderByDate, int(PhotoOrder::Date));
    grid->addWidget(order_, 5, 1, Qt::AlignLeft);
    connect(order_, &QComboBox::currentIndexChanged, this, &AlbumMakerDialog::applyPhotoOrder);

    connect(browseTemplate, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "相册模板", q(albumDir_.string()), kTemplateFilter, nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        if (!f.isEmpty()) setTemplate(f);
    });
    connect(browsePhotos, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, "请选择制作相册所需相片目录:", photoDir_->text(),
                                                            QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        if (!d.isEmpty()) setPhotoDirectory(d);
    });
    connect(browseMusic, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "音乐文件", QString(), kMp3Filter, nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        if (!f.isEmpty()) setMusic(f);
    });
    connect(browseCaptions, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "文字内容", QString(), kIniFilter, nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        if (!f.isEmpty()) setCaptionFile(f);
    });
    connect(editCaptions, &QPushButton::clicked, this, [this] {
        SceneTextDialog editor(this);
        if (!captions_->text().isEmpty()) editor.openFile(captions_->text());
        connect(&editor, &SceneTextDialog::saved, this, &AlbumMakerDialog::setCaptionFile);
        editor.exec();
    });
    connect(caption, &QPushButton::clicked, this, [this] {
        PhotoCaptionDialog captions(this);
        if (!photoDir_->text().isEmpty()) captions.setDirectory(photoDir_->text());
        captions.exec();
    });
    connect(makeButton, &QPushButton::clicked, this, &AlbumMakerDialog::make);

    poll_ = new QTimer(this);
    poll_->setInterval(10);
    connect(poll_, &QTimer::timeout, this, [this] {
        songCheck_.poll();
        if (songCheck_.state() != AlbumSongCheck::Checking) poll_->stop();
    });
}

void AlbumMakerDialog::message(const QString& text) {
    QMessageBox box(QMessageBox::Information, "提示", text, QMessageBox::Ok, this);
    box.setObjectName("message");
    box.exec();
}

void AlbumMakerDialog::setTemplate(const QString& file) {
    template_->setText(file);
    name_->setText(q(proposeAlbumName(albumDir_, file.toStdString())));
}

void AlbumMakerDialog::setMusic(const QString& file) {
    music_->setText(file);
    songCheck_.start(file.toStdString());
    poll_->start();
}

void AlbumMakerDialog::setCaptionFile(const QString& file) { captions_->setText(file); }

PhotoOrder AlbumMakerDialog::photoOrder() const { return PhotoOrder(order_->currentData().toInt()); }

void AlbumMakerDialog::setPhotoOrder(PhotoOrder order) { order_->setCurrentIndex(order_->findData(int(order))); }

void AlbumMakerDialog::applyPhotoOrder() {
    const std::filesystem::path dir = p(photoDir_);
    if (dir.empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RebuildResult result = orderPhotoTable(dir, photoOrder());
    QApplication::restoreOverrideCursor();
    if (!result.ok) message(q("文件保存失败!  " + (dir / kCropTableFile).string()));
}

void AlbumMakerDialog::setPhotoDirectory(const QString& dir, bool prepare) {
    photoDir_->setText(dir);
    if (prepare) preparePhotos(dir);
    if (!QFileInfo::exists(QDir(dir).filePath(kCropTableFile))) photoDir_->clear();
}

void AlbumMakerDialog::preparePhotos(const QString& dir) {
    const std::filesystem::path folder = dir.toStdString();
    const int total = int(planAlbumPhotos(folder).jobs.size());
    const PhotoOrder order = photoOrder();
    std::atomic<int> done{0};
    AlbumPhotoReport report;
    std::vector<PhotoRow> rows;
    QProgressDialog progress(this);
    progress.setObjectName("photoProgress");
    progress.setCancelButton(nullptr);
    progress.setRange(0, 0);
    progress.setLabelText(q(progressText(0, total)));
    progress.show();
    // The window stays live while the photos are converted; the loop sleeps between its 50 ms
    // label updates instead of spinning.
    QEventLoop loop;
    QTimer label;
    connect(&label, &QTimer::timeout, &progress, [&] {
        progress.setLabelText(done >= total ? QString(kMsgAlbumPhotosImporting) : q(progressText(done, total)));
    });
    label.start(50);
    std::thread worker([&] {
        report = prepareAlbumPhotos(folder, &rows, [&](const PhotoRow&) { ++done; }, false, order);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    label.stop();
    progress.close();
    showSkippedPhotos(rows);
    if (!report.ok) {
        message(q(report.message));
        return;
    }
    CropConfiguratorDialog crop(this);
    if (crop.openDirectory(dir)) crop.exec();
}

void AlbumMakerDialog::showSkippedPhotos(const std::vector<PhotoRow>& rows) {
    QStringList lines;
    for (const PhotoRow& row : rows)
        if (!row.ok) lines << q(skippedLine(row));
    if (lines.isEmpty()) return;
    QDialog box(this);
    box.setObjectName("skippedPhotos");
    box.setWindowTitle("未使用的相片");
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QString("以下 %1 张相片没有用于相册：").arg(lines.size()), &box));
    auto* list = new QListWidget(&box);
    list->setObjectName("skippedList");
    list->addItems(lines);
    list->setMinimumSize(420, 160);
    layout->addWidget(list);
    auto* ok = new QPushButton("确 定", &box);
    ok->setObjectName("ok");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    box.exec();
}

void AlbumMakerDialog::make() {
    AlbumMakerInput input;
    input.templateFile = p(template_);
    input.photoDir = p(photoDir_);
    input.musicFile = p(music_);
    input.captionFile = p(captions_);
    input.name = name_->text().toStdString();
    input.order = photoOrder();
    if (!input.musicFile.empty() && songCheck_.state() == AlbumSongCheck::None) songCheck_.start(input.musicFile);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AlbumMakerOutcome out = makeAlbumSteps(input, albumDir_, &songCheck_, [this](const std::string& question) {
        QApplication::restoreOverrideCursor();
        const bool yes = askOverwrite(q(question));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return yes;
    });
    QApplication::restoreOverrideCursor();
    if (out.cancelled) return;
    if (out.ok) {
        for (QLineEdit* e : {template_, photoDir_, name_, music_}) e->clear();
        songCheck_.reset();
        emit albumMade(q(out.albumFile.string()));
        message(q(out.message));
        return;
    }
    message(q(out.message));
    QLineEdit* focus = nullptr;
    switch (out.focus) {
        case MakerField::Template: focus = template_; break;
        case MakerField::PhotoDir: focus = photoDir_; break;
        case MakerField::Music: focus = music_; break;
        case MakerField::Name: focus = name_; break;
        case MakerField::Captions: focus = captions_; break;
        case MakerField::None: break;
    }
    if (focus) focus->setFocus();
}

}  // namespace kalimo::ui
