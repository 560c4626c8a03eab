#include "ui/NetworkAlbumDialog.h"

#include "ui/DialogForm.h"

#include "formats/PhotoCropTable.h"
#include "ui/CropConfiguratorDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kalimo::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::filesystem::path p(const QLineEdit* e) { return e->text().trimmed().toStdString(); }
}  // namespace

NetworkAlbumDialog::NetworkAlbumDialog(std::filesystem::path programDir, QWidget* parent)
    : QDialog(parent), programDir_(std::move(programDir)) {
    setObjectName("networkAlbumDialog");
    setWindowTitle("制作网络相册");
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");
    ask = [this](const QString& question) { return askYesNo(this, question); };
    auto* grid = new QGridLayout(this);
    auto field = [grid](int row, const char* label, const char* name) { return formField(grid, row, label, name); };
    auto button = [grid](int row, int column, const char* text, const char* name) {
        return formButton(grid, row, column, text, name);
    };
    template_ = field(0, "相册效果文件:", "template");
    photoDir_ = field(1, "相片目录:", "photoDir");
    music_ = field(2, "音乐文件:", "music");
    name_ = field(3, "保存为:", "name");
    connect(button(0, 2, "浏览", "browseTemplate"), &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "相册效果文件", QString(), kNetworkTemplateFilter, nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        if (!f.isEmpty()) template_->setText(f);
    });
    connect(button(1, 2, "浏览", "browsePhotos"), &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, "请选择制作相册所需相片目录:", photoDir_->text(),
                                                            QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        if (!d.isEmpty()) setPhotoDirectory(d);
    });
    connect(button(1, 3, "生成", "configure"), &QPushButton::clicked, this, &NetworkAlbumDialog::configureCrops);
    connect(button(2, 2, "浏览", "browseMusic"), &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "音乐文件", QString(), kNetworkMusicFilter, nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        if (!f.isEmpty()) music_->setText(f);
    });
    connect(button(4, 2, "制 作", "make"), &QPushButton::clicked, this, &NetworkAlbumDialog::make);
    connect(button(4, 3, "关 闭", "close"), &QPushButton::clicked, this, &QDialog::reject);
}

void NetworkAlbumDialog::message(const QString& text) {
    QMessageBox box(QMessageBox::Information, "提示", text, QMessageBox::Ok, this);
    box.setObjectName("message");
    box.exec();
}

void NetworkAlbumDialog::setPhotoDirectory(const QString& dir) {
    photoDir_->setText(dir);
    if (!QFileInfo::exists(QDir(dir).filePath(kCropTableFile)) && ask("找不到图片尺寸文件, 是否要配置尺寸?"))
        configureCrops();
}

void NetworkAlbumDialog::configureCrops() {
    if (photoDir_->text().isEmpty()) return;
    CropConfiguratorDialog crop(this);
    if (crop.openDirectory(photoDir_->text())) crop.exec();
}

void NetworkAlbumDialog::make() {
    AlbumMakerInput input;
    input.templateFile = p(template_);
    input.photoDir = p(photoDir_);
    input.musicFile = p(music_);
    input.name = name_->text().toStdString();
    const AlbumMakerOutcome out =
        makeNetworkAlbumSteps(input, programDir_, [this](const std::string& question) { return ask(q(question)); });
    if (out.cancelled) return;
    message(q(out.message));
    if (out.ok) return;
    switch (out.focus) {
        case MakerField::Template: template_->setFocus(); break;
        case MakerField::PhotoDir: photoDir_->setFocus(); break;
        case MakerField::Name: name_->setFocus(); break;
        default: break;
    }
}

}  // namespace kalimo::ui
