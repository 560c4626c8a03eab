#include "ui/PhotoCaptionDialog.h"
#include "ui/OpenNotice.h"

#include "core/FileIO.h"
#include "tools/AlbumPhotoProcessing.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace kalimo::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QPixmap toPixmap(const RgbImage& img) {
    QImage view(img.rgb.data(), img.width, img.height, img.width * 3, QImage::Format_RGB888);
    return QPixmap::fromImage(view.copy());
}

}  // namespace

PhotoCaptionDialog::PhotoCaptionDialog(QWidget* parent, bool testMode) : QDialog(parent) {
    setObjectName("photoCaptionDialog");
    setWindowTitle("图片字幕");
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");
    openFolder_ = [this](const QString& dir) { openOrTell(this, dir.toStdString(), openWithDesktop); };
    ask = [this](const QString& question) {
        return QMessageBox::question(this, "提示", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    chooseSaveName = [this] {
        return QFileDialog::getSaveFileName(this, "另存为", directory_->text(), "图片(*.jpg)");
    };

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("选择相册图片所在目录："));
    auto* dirRow = new QHBoxLayout;
    directory_ = new QLineEdit;
    directory_->setObjectName("directory");
    directory_->setReadOnly(true);
    auto* browse = new QPushButton("浏 览");
    browse->setObjectName("browse");
    dirRow->addWidget(directory_);
    dirRow->addWidget(browse);
    left->addLayout(dirRow);
    left->addWidget(new QLabel("点击下列图片修改："));
    list_ = new QTreeWidget;
    list_->setObjectName("pictures");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({"序号", "文件名"});
    list_->setColumnWidth(0, 35);
    list_->setColumnWidth(1, 150);
    list_->setFixedWidth(230);
    left->addWidget(list_, 1);

    picture_ = new QLabel;
    picture_->setObjectName("picture");
    picture_->setFixedSize(620, 450);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setStyleSheet("background: rgb(235, 235, 235);");

    auto* form = new QGridLayout;
    text_ = new QPlainTextEdit;
    text_->setObjectName("text");
    text_->setFixedHeight(70);
    if (testMode) text_->setPlainText(QString::fromUtf8(kCaptionSampleText));
    form->addWidget(new QLabel("文字内容："), 0, 0);
    form->addWidget(text_, 0, 1, 1, 3);
    band_ = new QSlider(Qt::Horizontal);
    band_->setObjectName("bandHeight");
    band_->setRange(0, 50);
    band_->setValue(kCaptionBandSliderStart);
    bandLabel_ = new QLabel;
    bandLabel_->setObjectName("bandLabel");
    alpha_ = new QSlider(Qt::Horizontal);
    alpha_->setObjectName("bandAlpha");
    alpha_->setRange(0, 50);
    alpha_->setValue(kCaptionAlphaSliderStart);
    alphaLabel_ = new QLabel;
    alphaLabel_->setObjectName("alphaLabel");
    form->addWidget(new QLabel("字幕高度："), 1, 0);
    form->addWidget(band_, 1, 1);
    form->addWidget(bandLabel_, 1, 2);
    form->addWidget(new QLabel("背景透明度："), 2, 0);
    form->addWidget(alpha_, 2, 1);
    form->addWidget(alphaLabel_, 2, 2);
    size_ = new QComboBox;
    size_->setObjectName("letterSize");
    for (int i = 1; i <= 6; ++i) size_->addItem(QString::number(i));
    size_->setCurrentIndex(kCaptionSizeEntryStart - 1);
    colourButton_ = new QPushButton;
    colourButton_->setObjectName("colour");
    colourButton_->setFixedWidth(60);
    form->addWidget(new QLabel("文字大小："), 3, 0);
    form->addWidget(size_, 3, 1);
    form->addWidget(new QLabel("颜色："), 3, 2);
    form->addWidget(colourButton_, 3, 3);

    auto* previewButton = new QPushButton("效果预览");
    previewButton->setObjectName("preview");
    auto* saveButton = new QPushButton("保 存");
    saveButton->setObjectName("save");
    auto* saveAsButton = new QPushButton("另存为");
    saveAsButton->setObjectName("saveAs");
    auto* openButton = new QPushButton("打开目录");
    openButton->setObjectName("openDirectory");
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (QPushButton* b : {previewButton, saveButton, saveAsButton, openButton}) buttonRow->addWidget(b);

    auto* right = new QVBoxLayout;
    right->addWidget(picture_);
    right->addLayout(form);
    right->addLayout(buttonRow);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    buttons_ = {browse, previewButton, saveButton, saveAsButton, openButton};

    auto refreshLabels = [this] {
        bandLabel_->setText(QString::number(captionBandHeight(band_->value())));
        alphaLabel_->setText(QString::number(alpha_->value() * 2) + "%");
        colourButton_->setStyleSheet(QString("background: rgb(%1, %2, %3);").arg(colour_[0]).arg(colour_[1]).arg(colour_[2]));
    };
    refreshLabels();
    connect(band_, &QSlider::valueChanged, this, refreshLabels);
    connect(alpha_, &QSlider::valueChanged, this, refreshLabels);
    connect(colourButton_, &QPushButton::clicked, this, [this, refreshLabels] {
        const QColor c = QColorDialog::getColor(QColor(colour_[0], colour_[1], colour_[2]), this, "颜色");
        if (!c.isValid()) return;
        colour_[0] = std::uint8_t(c.red());
        colour_[1] = std::uint8_t(c.green());
        colour_[2] = std::uint8_t(c.blue());
        refreshLabels();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, "请选择图片所在目录: \n图片尺寸只能为: 1024*768 或 576*768",
                                                              directory_->text());
        if (!dir.isEmpty()) setDirectory(dir);
    });
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        selectRow(list_->indexOfTopLevelItem(item));
    });
    connect(previewButton, &QPushButton::clicked, this, &PhotoCaptionDialog::preview);
    connect(saveButton, &QPushButton::clicked, this, &PhotoCaptionDialog::save);
    connect(saveAsButton, &QPushButton::clicked, this, &PhotoCaptionDialog::saveAs);
    connect(openButton, &QPushButton::clicked, this, [this] {
        if (!directory_->text().isEmpty() && openFolder_) openFolder_(directory_->text());
    });
    resize(900, 600);
}

PhotoCaptionDialog::~PhotoCaptionDialog() {
    if (worker_.joinable()) worker_.join();
}

void PhotoCaptionDialog::setDirectory(const QString& dir) {
    if (!QDir(dir).exists()) return;
    directory_->setText(dir);
    listDirectory();
}

void PhotoCaptionDialog::listDirectory() {
    list_->clear();
    selected_.clear();
    picture_->clear();
    const auto names = listPhotoFiles(directory_->text().toStdString());
    for (std::size_t i = 0; i < names.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "% 3d", int(i) + 1);
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, number);
        item->setText(1, q(names[i]));
    }
}

void PhotoCaptionDialog::selectRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    list_->setCurrentItem(item);
    selected_ = QDir(directory_->text()).filePath(item->text(1));
    showPicture(selected_);
}

void PhotoCaptionDialog::message(const QString& text) {
    QMessageBox box(QMessageBox::Information, "提示", text, QMessageBox::Ok, this);
    box.setObjectName("message");
    box.exec();
}

void PhotoCaptionDialog::setBusy(bool busy) {
    for (QPushButton* b : buttons_) b->setEnabled(!busy);
    list_->setEnabled(!busy);
}

void PhotoCaptionDialog::runAside(std::function<void()> work, std::function<void()> done) {
    if (worker_.joinable()) worker_.join();
    setBusy(true);
    worker_ = std::thread([this, work = std::move(work), done = std::move(done)] {
        work();
        // The dialog joins this thread before it goes, so `this` is alive when the call arrives.
        QMetaObject::invokeMethod(this, [this, done] {
            setBusy(false);
            done();
        }, Qt::QueuedConnection);
    });
}

void PhotoCaptionDialog::showPicture(const QString& file) {
    auto image = std::make_shared<RgbImage>();
    auto error = std::make_shared<std::string>();
    auto size = std::make_shared<std::pair<int, int>>();
    const std::string path = file.toStdString();
    runAside(
        [image, error, size, path] {
            CaptionStyle none;
            none.bandHeight = 0;
            none.bandFactor = 50;
            *image = captionPreview(path, none, error.get());
            uprightPhotoSize(path, size->first, size->second);
        },
        [this, image, error, size, file] {
            if (file != selected_) return;
            if (image->width == 0) {
                selected_.clear();
                message(q(*error));
                return;
            }
            selectedWidth_ = size->first;
            selectedHeight_ = size->second;
            const bool landscape = image->width > image->height;
            picture_->setPixmap(toPixmap(*image).scaled(landscape ? 524 : 334, landscape ? 394 : 444,
                                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        });
}

CaptionStyle PhotoCaptionDialog::currentStyle() const {
    CaptionStyle s;
    s.text = text_->toPlainText().toStdString();
    s.bandHeight = captionBandHeight(band_->value());
    s.bandFactor = alpha_->value();
    s.letterHeight = captionLetterHeight(size_->currentIndex() + 1);
    std::copy(colour_, colour_ + 3, s.colour);
    return s;
}

void PhotoCaptionDialog::preview() {
    if (selected_.isEmpty()) {
        message(QString::fromUtf8(kMsgCaptionNoPicture));
        return;
    }
    auto image = std::make_shared<RgbImage>();
    auto error = std::make_shared<std::string>();
    const CaptionStyle style = currentStyle();
    const std::string path = selected_.toStdString();
    runAside([image, error, style, path] { *image = captionPreview(path, style, error.get()); },
             [this, image, error] {
                 if (image->width == 0) {
                     message(q(*error));
                     return;
                 }
                 QDialog window(this);
                 window.setObjectName("captionPreview");
                 window.setWindowTitle("效果预览");
                 auto* label = new QLabel(&window);
                 label->setPixmap(toPixmap(*image));
                 auto* l = new QVBoxLayout(&window);
                 l->setContentsMargins(0, 0, 0, 0);
                 l->addWidget(label);
                 window.exec();
             });
}

void PhotoCaptionDialog::save() {
    const std::string check = captionSaveCheck(!selected_.isEmpty(), text_->toPlainText().toStdString());
    if (!check.empty()) {
        message(q(check));
        return;
    }
    // Saving over a picture of another size replaces it with an album-size copy: ask first.
    if (captionNeedsReplaceQuestion(selectedWidth_, selectedHeight_) && !ask(QString::fromUtf8(kMsgCaptionReplaceOther)))
        return;
    // A photo of another format keeps its own file: the captioned JPEG goes beside it.
    saveTo(QString::fromStdString(captionSaveAsName(selected_.toStdString()).string()));
}

void PhotoCaptionDialog::saveAs() {
    const std::string check = captionSaveCheck(!selected_.isEmpty(), text_->toPlainText().toStdString());
    if (!check.empty()) {
        message(q(check));
        return;
    }
    const QString chosen = chooseSaveName();
    if (chosen.isEmpty()) return;
    saveTo(QString::fromStdString(captionSaveAsName(chosen.toStdString()).string()));
}

void PhotoCaptionDialog::saveTo(const QString& target) {
    auto result = std::make_shared<CaptionResult>();
    const CaptionStyle style = currentStyle();
    const std::string source = selected_.toStdString(), out = target.toStdString();
    runAside([result, style, source, out] { *result = captionPhotoFile(source, out, style); },
             [this, result, target] {
                 if (result->ok) {
                     text_->clear();
                     const QString dir = directory_->text();
                     if (QFileInfo(target).absolutePath() == QFileInfo(dir).absoluteFilePath()) {
                         listDirectory();
                         for (int i = 0; i < list_->topLevelItemCount(); ++i)
                             if (list_->topLevelItem(i)->text(1) == QFileInfo(target).fileName()) selectRow(i);
                     } else {
                         selected_ = target;
                         showPicture(target);
                     }
                     emit saved(target);
                 }
                 message(q(result->message));
             });
}

}  // namespace kalimo::ui
