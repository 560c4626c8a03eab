#include "ui/ThemeDialogs.h"

#include "ui/WebArea.h"

#include "themes/PhotoIcon.h"
#include "themes/ThemeLibrary.h"
#include "themes/ThemeNames.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kalimo::ui {

namespace fs = std::filesystem;
using namespace themes;

namespace {

fs::path toPath(const QString& text) { return fs::path(text.toStdString()); }
QString toQt(const std::string& text) { return QString::fromStdString(text); }

void paintBackground(QWidget* w) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

QImage toImage(const RgbPicture& p) {
    if (p.width <= 0) return {};
    return QImage(p.rgb.data(), p.width, p.height, p.width * 3, QImage::Format_RGB888).copy();
}

}  // namespace

MessageSink defaultMessageSink() {
    return [](QWidget* parent, const QString& text) { QMessageBox::information(parent, "提示", text); };
}

// The photo fitted into 480 × 360 with the square selection box that follows the mouse.
class PhotoIconCanvas : public QWidget {
public:
    explicit PhotoIconCanvas(QWidget* parent) : QWidget(parent) {
        setObjectName("iconCanvas");
        setFixedSize(480, 360);
        setMouseTracking(true);
    }
    void setPhoto(const QImage& photo) {
        photo_ = photo;
        shown_ = photo.isNull() ? QImage() : photo.scaled(480, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scale_ = photo.isNull() ? 1.0 : double(shown_.width()) / photo.width();
        box_ = QPoint(0, 0);
        update();
    }
    void setSide(int photoPixels) {
        side_ = photoPixels;
        clampBox();
        update();
    }
    // The box in photo pixels.
    QRect square() const {
        const int side = side_;
        return QRect(int(box_.x() / scale_), int(box_.y() / scale_), side, side)
            .intersected(QRect(0, 0, photo_.width(), photo_.height()));
    }
    std::function<void()> taken;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(240, 240, 240));
        if (shown_.isNull()) return;
        p.drawImage(0, 0, shown_);
        p.setPen(QPen(Qt::red, 2));
        const int s = int(side_ * scale_);
        p.drawRect(box_.x(), box_.y(), s, s);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int s = int(side_ * scale_);
        box_ = e->position().toPoint() - QPoint(s / 2, s / 2);
        clampBox();
        update();
    }
    void mousePressEvent(QMouseEvent* e) override {
        mouseMoveEvent(e);
        if (taken && !shown_.isNull()) taken();
    }

private:
    void clampBox() {
        const int s = int(side_ * scale_);
        box_.setX(std::clamp(box_.x(), 0, std::max(0, shown_.width() - s)));
        box_.setY(std::clamp(box_.y(), 0, std::max(0, shown_.height() - s)));
    }
    QImage photo_, shown_;
    double scale_ = 1.0;
    int side_ = kMinIconPicture;
    QPoint box_;
};

PhotoIconDialog::PhotoIconDialog(Choices choices, QWidget* parent) : QDialog(parent), choices_(std::move(choices)) {
    setObjectName("photoIconDialog");
    setWindowTitle("相片图标");
    paintBackground(this);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        auto* button = new QPushButton(kPhotoIconNames[std::size_t(i)], this);
        button->setObjectName(QString("icon%1").arg(i + 1));
        button->setCheckable(true);
        button->setChecked(choices_[std::size_t(i)].has_value());
        connect(button, &QPushButton::clicked, this, [this, i] {
            buttons_[std::size_t(i)]->setChecked(choices_[std::size_t(i)].has_value());
            const QString file = QFileDialog::getOpenFileName(this, "相片图标", {}, "*.jpg (*.jpg)");
            if (!file.isEmpty()) openPhoto(i, file);
        });
        buttons_[std::size_t(i)] = button;
        row->addWidget(button);
    }
    layout->addLayout(row);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel("选图框大小：", this));
    size_ = new QSlider(Qt::Horizontal, this);
    size_->setObjectName("iconBoxSize");
    size_->setRange(kMinIconPicture, kMinIconPicture);
    sizeRow->addWidget(size_);
    layout->addLayout(sizeRow);
    canvas_ = new PhotoIconCanvas(this);
    layout->addWidget(canvas_);
    canvas_->taken = [this] { takeSquare(); };
    connect(size_, &QSlider::valueChanged, this, [this](int v) { canvas_->setSide(v); });
    auto* close = new QPushButton("确 定", this);
    close->setObjectName("ok");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

bool PhotoIconDialog::openPhoto(int index, const QString& file) {
    RgbPicture photo;
    if (!decodePictureFile(toPath(file), photo)) {
        message(this, "打开图片 " + QFileInfo(file).fileName() + " 错误!");
        return false;
    }
    if (photo.width < kMinIconPicture || photo.height < kMinIconPicture) {
        message(this, "所选的图片尺寸过小，请选择长宽大于200像素图片!");
        return false;
    }
    current_ = index;
    currentFile_ = file;
    photo_ = std::move(photo);
    canvas_->setPhoto(toImage(photo_));
    size_->setRange(kMinIconPicture, std::min(photo_.width, photo_.height));
    size_->setValue(std::min(photo_.width, photo_.height));
    canvas_->setSide(size_->value());
    return true;
}

void PhotoIconDialog::takeSquare() {
    if (current_ < 0) return;
    const QRect square = canvas_->square();
    IconChoice choice{toPath(currentFile_), square.x(), square.y(), size_->value()};
    if (!validIconSquare(photo_, choice.x, choice.y, choice.side)) return;
    choices_[std::size_t(current_)] = choice;
    buttons_[std::size_t(current_)]->setChecked(true);
}

ThemeMakerDialog::ThemeMakerDialog(fs::path programDir, ThemePaths paths, fs::path templateFolder, DesktopThemeHook& hook,
                                   QWidget* parent)
    : QDialog(parent), programDir_(std::move(programDir)), paths_(std::move(paths)),
      templateFolder_(std::move(templateFolder)), hook_(hook), maker_(programDir_, paths_) {
    setObjectName("themeMakerDialog");
    setWindowTitle("桌面主题安装");
    paintBackground(this);
    auto* layout = new QVBoxLayout(this);
    auto field = [&](const char* label, const char* name, QLineEdit*& edit, QPushButton** browse) {
        auto* row = new QHBoxLayout;
        auto* text = new QLabel(label, this);
        text->setObjectName(QString(name) + "Label");
        row->addWidget(text);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        row->addWidget(edit, 1);
        if (browse) {
            *browse = new QPushButton("浏览", this);
            (*browse)->setObjectName(QString(name) + "Browse");
            row->addWidget(*browse);
        }
        layout->addLayout(row);
        return text;
    };
    QPushButton *templateBrowse = nullptr, *wallpaperBrowse = nullptr;
    field("主题模板：", "template", templateEdit_, &templateBrowse);
    templateEdit_->setReadOnly(true);
    field("主题名称：", "name", nameEdit_, nullptr);
    field("桌面背景：", "wallpaper", wallpaperEdit_, &wallpaperBrowse);
    wallpaperEdit_->setText(kDefaultPictureText);
    wallpaperEdit_->setReadOnly(true);
    startLabel_ = field("开始页图片：", "start", startEdit_, &startBrowse_);
    startEdit_->setText(kDefaultPictureText);
    startEdit_->setReadOnly(true);
    offset_ = new QSlider(Qt::Horizontal, this);
    offset_->setObjectName("startOffset");
    offset_->setRange(0, 100);
    offset_->setValue(50);
    offset_->setPageStep(5);
    layout->addWidget(offset_);
    preview_ = new QLabel(this);
    preview_->setObjectName("preview");
    preview_->setFixedSize(482, 332);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet("background: white; border: 1px solid #ccc");
    layout->addWidget(preview_, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    iconsButton_ = new QPushButton("相片图标", this);
    iconsButton_->setObjectName("photoIcons");
    iconsButton_->setEnabled(false);
    auto* installButton = new QPushButton("安 装", this);
    installButton->setObjectName("install");
    auto* cancel = new QPushButton("取 消", this);
    cancel->setObjectName("cancel");
    buttons->addWidget(iconsButton_);
    buttons->addStretch();
    buttons->addWidget(installButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(templateBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "主题模板", toQt(templateFolder_.string()), "*.Theme_ (*.Theme_)");
        if (!file.isEmpty()) chooseTemplate(file);
    });
    connect(wallpaperBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "桌面背景", {}, "*.jpg (*.jpg *.jpeg)");
        if (!file.isEmpty()) chooseWallpaper(file);
    });
    connect(startBrowse_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "开始页图片", {}, "*.jpg (*.jpg *.jpeg)");
        if (!file.isEmpty()) chooseStartPicture(file);
    });
    connect(offset_, &QSlider::valueChanged, this, [this] { updatePreview(); });
    connect(iconsButton_, &QPushButton::clicked, this, [this] {
        PhotoIconDialog dialog(icons_, this);
        dialog.exec();
        setIcons(dialog.choices());
    });
    connect(installButton, &QPushButton::clicked, this, [this] { install(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : std::initializer_list<QWidget*>{startLabel_, startEdit_, startBrowse_, offset_}) w->setVisible(false);
}

void ThemeMakerDialog::chooseTemplate(const QString& file) {
    const auto choice = maker_.chooseTemplate(toPath(file));
    if (!choice.ok) {
        message(this, toQt(choice.message));
        return;
    }
    templateEdit_->setText(file);
    nameEdit_->setText(toQt(choice.name));
    const bool start = maker_.startPageControls();
    for (QWidget* w : std::initializer_list<QWidget*>{startLabel_, startEdit_, startBrowse_, offset_}) {
        w->setVisible(start);
        w->setEnabled(start);
    }
    iconsButton_->setEnabled(maker_.iconsEnabled());
    updatePreview();
}

void ThemeMakerDialog::chooseWallpaper(const QString& file) { wallpaperEdit_->setText(file); }

void ThemeMakerDialog::chooseStartPicture(const QString& file) {
    startEdit_->setText(file);
    startPhoto_ = {};
    decodePictureFile(toPath(file), startPhoto_);
    updatePreview();
}

void ThemeMakerDialog::setIcons(const PhotoIconDialog::Choices& icons) {
    icons_ = icons;
    int taken = 0;
    for (const auto& icon : icons_) taken += icon.has_value();
    iconsButton_->setText(taken ? QString("相片图标 (%1)").arg(taken) : QString("相片图标"));
}

void ThemeMakerDialog::updatePreview() {
    const ThemeTemplate* theme = maker_.theme();
    if (!theme) return;
    QImage image;
    if (auto composed = maker_.previewStartPage(startPhoto_, offset_->value())) {
        image = QImage(composed->data(), theme->settings.width, theme->settings.height, theme->settings.width * 4,
                       QImage::Format_RGB32).mirrored().copy();
    } else if (const ThemeItem* wallpaper = theme->first(ThemeItemKind::Wallpaper)) {
        auto bytes = theme->bytes(*wallpaper);
        image.loadFromData(bytes.data(), int(bytes.size()));
    }
    if (!image.isNull())
        preview_->setPixmap(QPixmap::fromImage(image.scaled(preview_->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation)));
}

bool ThemeMakerDialog::install() {
    InstallRequest request;
    request.name = nameEdit_->text().toStdString();
    // A field holding a path (with ':' or '/') names a picture; "缺省" keeps the template's.
    if (wallpaperEdit_->text() != kDefaultPictureText) request.wallpaper = toPath(wallpaperEdit_->text());
    if (startEdit_->isEnabled() && startEdit_->text() != kDefaultPictureText) request.startPicture = toPath(startEdit_->text());
    request.slider = offset_->value();
    request.icons = icons_;
    if (!maker_.theme()) {
        message(this, themeTexts(false).templateMissing);
        return false;
    }
    const InstallResult result = maker_.install(request);
    if (!result.ok) {
        message(this, toQt(result.message));
        return false;
    }
    if (result.inWorkFolder) {
        if (openFolder) {
            openFolder(paths_.workDir);
            openFolder(paths_.themesDir());
        }
        message(this, toQt(result.message));
    } else {
        const ApplyReport report = changeTheme(paths_, result.fullName, hook_);
        if (!report.ok && !report.message.empty()) message(this, toQt(report.message));
    }
    accept();
    return true;
}

void ThemeMakerDialog::done(int result) {
    maker_.close();
    QDialog::done(result);
}

ThemeListWidget::ThemeListWidget(bool manager, ThemePaths paths, DesktopThemeHook& hook, QWidget* parent)
    : QWidget(parent), manager_(manager), paths_(std::move(paths)), hook_(hook) {
    setObjectName(manager ? "themeManagerList" : "themePageList");
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName("themes");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({"序号", manager ? "主题" : "已安装桌面主题", "N"});
    list_->setColumnWidth(0, 50);
    list_->setColumnHidden(2, true);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    if (!manager) {
        auto* make = new QPushButton("制作主题", this);
        make->setObjectName("makeTheme");
        connect(make, &QPushButton::clicked, this, [this] {
            if (onMake) onMake();
            refresh();
        });
        buttons->addWidget(make);
    }
    auto* change = new QPushButton("更换主题", this);
    change->setObjectName("changeTheme");
    connect(change, &QPushButton::clicked, this, &ThemeListWidget::changeSelected);
    buttons->addWidget(change);
    if (manager) {
        auto* remove = new QPushButton("删除", this);
        remove->setObjectName("deleteTheme");
        connect(remove, &QPushButton::clicked, this, &ThemeListWidget::deleteSelected);
        buttons->addWidget(remove);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { changeSelected(); });
    refresh();
}

void ThemeListWidget::refresh() {
    list_->clear();
    const auto themes = listInstalledThemes(paths_.themesDir());
    for (std::size_t i = 0; i < themes.size(); ++i)
        list_->addTopLevelItem(new QTreeWidgetItem(
            {toQt(themeRowNumber(i)), toQt(themes[i].displayName), toQt(themes[i].fullName)}));
}

QString ThemeListWidget::selectedFullName() const {
    const QTreeWidgetItem* item = list_->currentItem();
    return item ? item->text(2) : QString();
}

void ThemeListWidget::changeSelected() {
    const ApplyReport report = changeTheme(paths_, selectedFullName().toStdString(), hook_);
    if (!report.ok && !report.message.empty()) message(this, toQt(report.message));
}

void ThemeListWidget::deleteSelected() {
    const QString name = selectedFullName();
    if (name.isEmpty()) return;
    ApplyReport restored;
    restored.ok = true;
    deleteTheme(paths_, name.toStdString(), &hook_, &restored);
    refresh();
    if (!restored.ok && !restored.message.empty()) message(this, toQt("恢复原来的桌面设置时，" + restored.message));
}

ThemeManagerDialog::ThemeManagerDialog(ThemePaths paths, DesktopThemeHook& hook, QWidget* parent) : QDialog(parent) {
    setObjectName("themeManagerDialog");
    setWindowTitle("桌面主题管理");
    paintBackground(this);
    resize(420, 360);
    auto* layout = new QVBoxLayout(this);
    list_ = new ThemeListWidget(true, std::move(paths), hook, this);
    layout->addWidget(list_);
    auto* close = new QPushButton("关 闭", this);
    close->setObjectName("close");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

ThemePage::ThemePage(fs::path programDir, ThemePaths paths, fs::path templateFolder, DesktopThemeHook& hook, QWidget* parent)
    : QWidget(parent) {
    setObjectName("themePage");
    paintBackground(this);
    // The installed themes on the left, the tab's web page (theme templates) on the right.
    auto* layout = new QHBoxLayout(this);
    list_ = new ThemeListWidget(false, paths, hook, this);
    layout->addWidget(list_, 2);
    layout->addWidget(new WebArea(this), 3);
    list_->onMake = [this, programDir, paths, templateFolder, &hook] {
        ThemeMakerDialog maker(programDir, paths, templateFolder, hook, this);
        maker.exec();
    };
}

}  // namespace kalimo::ui
