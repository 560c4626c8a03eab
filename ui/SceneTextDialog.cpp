#include "ui/SceneTextDialog.h"

#include "player/Captions.h"
#include "player/Surface.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

namespace kalimo::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
constexpr int kPreviewLeft = 335, kPreviewTop = 185, kPreviewRight = 820, kPreviewBottom = 570;
}  // namespace

SceneTextDialog::SceneTextDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("sceneTextDialog");
    setWindowTitle("添加文字");
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");
    setFixedSize(840, 620);
    chooseSaveName = [this] {
        return QFileDialog::getSaveFileName(this, "保存", QString(), "*.ini (*.ini)", nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };

    (new QLabel("打开配置：", this))->setGeometry(10, 12, 70, 22);
    file_ = new QLineEdit(this);
    file_->setObjectName("file");
    file_->setReadOnly(true);
    file_->setGeometry(80, 10, 560, 24);
    auto* browse = new QPushButton("浏览", this);
    browse->setObjectName("browse");
    browse->setGeometry(650, 9, 70, 26);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "浏览", QString(), "*.ini (*.ini)", nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        if (!f.isEmpty()) openFile(f);
    });

    list_ = new QTreeWidget(this);
    list_->setObjectName("lines");
    list_->setGeometry(10, 45, 300, 520);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({"序号", "内容", "stored"});
    list_->setColumnWidth(0, 36);
    list_->setColumnWidth(1, 205);
    list_->setColumnHidden(2, true);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) selectRow(list_->indexOfTopLevelItem(item));
    });

    content_ = new QPlainTextEdit(this);
    content_->setObjectName("content");
    content_->setGeometry(335, 45, 485, 90);
    connect(content_, &QPlainTextEdit::textChanged, this, &SceneTextDialog::styleEdited);

    auto* font = new QPushButton("字体", this);
    font->setObjectName("font");
    font->setGeometry(335, 145, 60, 28);
    connect(font, &QPushButton::clicked, this, [this] {
        QFont f(q(style_.face));
        f.setPixelSize(style_.height);
        f.setWeight(QFont::Weight(std::clamp(style_.weight, 100, 900)));
        f.setItalic(style_.italic);
        f.setUnderline(style_.underline);
        f.setStrikeOut(style_.strikeOut);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, f, this, "字体", QFontDialog::DontUseNativeDialog);
        if (!ok) return;
        style_.face = chosen.family().toStdString();
        style_.height = chosen.pixelSize() > 0 ? chosen.pixelSize() : int(chosen.pointSizeF() * 96 / 72);
        style_.weight = chosen.weight();  // Qt 6 weights are the 100 … 900 scale, as stored
        style_.italic = chosen.italic();
        style_.underline = chosen.underline();
        style_.strikeOut = chosen.strikeOut();
        styleEdited();
    });
    const char* effectNames[] = {"无", "立体", "浮雕", "阴影", "雕刻"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(effectNames[i], this);
        b->setObjectName(QString("effect%1").arg(i));
        b->setCheckable(true);
        b->setGeometry(405 + i * 55, 145, 50, 28);
        connect(b, &QPushButton::clicked, this, [this, i] {
            style_.effect = i;
            styleEdited();
        });
        effects_.push_back(b);
    }
    spacing_ = new QComboBox(this);
    spacing_->setObjectName("spacing");
    for (int s : kTextLineSpacings) spacing_->addItem(QString::number(s));
    spacing_->setGeometry(690, 145, 55, 28);
    connect(spacing_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) style_.lineSpacing = kTextLineSpacings[i];
        styleEdited();
    });
    colour_ = new QPushButton(this);
    colour_->setObjectName("colour");
    colour_->setToolTip("颜色");
    colour_->setGeometry(755, 145, 65, 28);
    connect(colour_, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(QColor(style_.colour & 0xFF, (style_.colour >> 8) & 0xFF,
                                                       (style_.colour >> 16) & 0xFF), this, "颜色",
                                                QColorDialog::DontUseNativeDialog);
        if (!c.isValid()) return;
        style_.colour = c.red() + c.green() * 256 + c.blue() * 65536;
        styleEdited();
    });

    struct Action {
        const char* name;
        const char* text;
        int x;
        std::function<void()> run;
    } actions[] = {
        {"add", "添加", 10, [this] {
             const std::string refused = doc_.add(style_);
             if (!refused.empty()) return message(q(refused));
             listLines();
             selectRow(doc_.count() - 1);
         }},
        {"delete", "删除", 80, [this] {
             const int row = list_->indexOfTopLevelItem(list_->currentItem());
             if (!doc_.remove(row)) return;
             listLines();
             selectRow(std::min(row, doc_.count() - 1));
         }},
        {"up", "↑", 150, [this] {
             const int row = list_->indexOfTopLevelItem(list_->currentItem());
             if (doc_.move(row, -1)) { listLines(); selectRow(row - 1); }
         }},
        {"down", "↓", 200, [this] {
             const int row = list_->indexOfTopLevelItem(list_->currentItem());
             if (doc_.move(row, +1)) { listLines(); selectRow(row + 1); }
         }},
        {"save", "保存", 640, [this] { save(); }},
        {"close", "关闭", 730, [this] { reject(); }},
    };
    for (auto& a : actions) {
        auto* b = new QPushButton(a.text, this);
        b->setObjectName(a.name);
        b->setGeometry(a.x, 580, a.x >= 640 ? 80 : 60, 30);
        connect(b, &QPushButton::clicked, this, a.run);
    }
    listLines();
    selectRow(0);
}

QString SceneTextDialog::file() const { return file_->text(); }

void SceneTextDialog::message(const QString& text) {
    QMessageBox box(QMessageBox::Information, "提示", text, QMessageBox::Ok, this);
    box.setObjectName("message");
    box.exec();
}

void SceneTextDialog::openFile(const QString& file) {
    file_->setText(file);
    doc_.load(file.toStdString());
    listLines();
    selectRow(0);
}

void SceneTextDialog::listLines() {
    const QSignalBlocker block(list_);
    list_->clear();
    for (int i = 0; i < doc_.count(); ++i) {
        const SceneTextLine& line = doc_.lines()[std::size_t(i)];
        char number[16];
        std::snprintf(number, sizeof number, "% 3d", i + 1);
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, number);
        item->setText(1, q(line.text));
        item->setText(2, q(line.stored));
    }
}

void SceneTextDialog::selectRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) {
        preview_ = QImage();
        update();
        return;
    }
    {
        const QSignalBlocker block(list_);
        list_->setCurrentItem(item);
    }
    showStyle(doc_.lines()[std::size_t(row)]);
}

void SceneTextDialog::showStyle(const SceneTextLine& line) {
    filling_ = true;
    style_ = line.style;
    content_->setPlainText(q(line.text));
    const int spacing = line.style.lineSpacing / 10;
    if (spacing <= 5 && line.style.lineSpacing % 10 == 0) spacing_->setCurrentIndex(spacing);
    filling_ = false;
    refresh();  // showing a line does not rewrite it
}

void SceneTextDialog::styleEdited() {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (!filling_ && row >= 0) {
        doc_.set(row, style_, content_->toPlainText().toStdString());
        const SceneTextLine& line = doc_.lines()[std::size_t(row)];
        list_->currentItem()->setText(1, q(line.text));
        list_->currentItem()->setText(2, q(line.stored));
    }
    refresh();
}

void SceneTextDialog::refresh() {
    for (int i = 0; i < int(effects_.size()); ++i) effects_[std::size_t(i)]->setChecked(i == style_.effect);
    colour_->setStyleSheet(QString("background: rgb(%1, %2, %3);")
                               .arg(style_.colour & 0xFF).arg((style_.colour >> 8) & 0xFF).arg((style_.colour >> 16) & 0xFF));
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    // The preview is what the show draws: the stored line read back and rendered by the player.
    const int w = kPreviewRight - kPreviewLeft, h = kPreviewBottom - kPreviewTop;
    preview_ = QImage();
    if (row >= 0) {
        auto surface = Surface::create(w, h);
        if (surface) {
            surface->clear(Rgb{0, 0, 0});
            renderCaptionInto(surface.get(), captionOfStoredLine(doc_.lines()[std::size_t(row)].stored), w, h);
            preview_ = QImage(surface->bytes(), w, h, qsizetype(surface->pitch()), QImage::Format_RGB16).copy();
        }
    }
    update();
}

void SceneTextDialog::save() {
    QString target = file_->text();
    if (target.isEmpty()) {
        const QString chosen = chooseSaveName ? chooseSaveName() : QString();
        if (chosen.isEmpty()) return;
        target = q(withIniExtension(chosen.toStdString()).string());
    }
    std::string error;
    if (!doc_.save(target.toStdString(), &error)) return message(q(error));
    file_->setText(target);
    emit saved(target);
    message(kMsgTextSaved);
}

void SceneTextDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area(kPreviewLeft, kPreviewTop, kPreviewRight - kPreviewLeft, kPreviewBottom - kPreviewTop);
    p.fillRect(area, Qt::black);
    if (!preview_.isNull()) p.drawImage(area.topLeft(), preview_);
}

}  // namespace kalimo::ui
