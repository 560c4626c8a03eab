#include "ui/CropConfiguratorDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

namespace kalimo::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CropConfiguratorDialog::CropConfiguratorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("cropConfiguratorDialog");
    setWindowTitle("生成相册小图配置文件");
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");
    setFixedSize(820, 600);
    setMouseTracking(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName("photos");
    list_->setGeometry(10, 10, 245, 270);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({"序号", "文件名", "标志"});
    list_->setColumnWidth(0, 35);
    list_->setColumnWidth(1, 110);
    list_->setColumnWidth(2, 40);
    list_->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) selectRow(list_->indexOfTopLevelItem(item));
    });

    auto* sizeLabel = new QLabel("剪切大小比例：", this);
    sizeLabel->setGeometry(10, 290, 120, 20);
    int i = 0;
    for (int size : kCropSizes) {
        auto* b = new QPushButton(QString::number(size), this);
        b->setObjectName(QString("size%1").arg(size));
        b->setCheckable(true);
        b->setGeometry(10 + i * 60, 315, 55, 26);
        b->setVisible(size <= 500);  // "600" and "700" stay hidden
        b->setChecked(size == 200);
        connect(b, &QPushButton::clicked, this, [this, size] {
            model_.setSize(size);
            for (QPushButton* other : sizeButtons_) other->setChecked(other->text().toInt() == model_.size());
            hover_.reset();
            update();
        });
        sizeButtons_.push_back(b);
        ++i;
    }
    auto* previewLabel = new QLabel("剪切小图预览：", this);
    previewLabel->setGeometry(25, 355, 150, 20);

    auto* ok = new QPushButton("确 定", this);
    ok->setObjectName("ok");
    ok->setGeometry(700, 550, 95, 30);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* rebuild = new QPushButton("重新配置", this);
    rebuild->setObjectName("rebuild");
    rebuild->setGeometry(590, 550, 95, 30);
    rebuild->hide();
    connect(rebuild, &QPushButton::clicked, this, [this] {
        model_.rebuild();
        listEntries();
        message(kMsgCropRebuilt);
    });
}

void CropConfiguratorDialog::message(const QString& text) {
    QMessageBox box(QMessageBox::Information, "提示", text, QMessageBox::Ok, this);
    box.setObjectName("message");
    box.exec();
}

bool CropConfiguratorDialog::openDirectory(const QString& dir) {
    const bool ok = model_.open(dir.toStdString());
    listEntries();
    if (!ok) {
        message(model_.error().empty() ? QString(kMsgCropNoPhotos) : q(model_.error()));
        return false;
    }
    selectRow(0);
    return true;
}

void CropConfiguratorDialog::listEntries() {
    const QSignalBlocker block(list_);
    list_->clear();
    photo_ = QImage();
    crop_.reset();
    hover_.reset();
    int n = 0;
    for (const CropEntry& e : model_.entries()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::number(++n));
        item->setText(1, q(e.file));
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    update();
}

void CropConfiguratorDialog::selectRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    {
        const QSignalBlocker block(list_);
        list_->setCurrentItem(item);
    }
    // The old photo goes at once: a click must never use it for the new entry.
    photo_ = QImage();
    crop_.reset();
    hover_.reset();
    const auto file = model_.select(row);
    QImage image(q(file.string()));
    if (image.isNull()) {
        model_.photoFailed();
        update();
        message(q(cropOpenError(file)));
        return;
    }
    model_.photoShown(image.width(), image.height());
    if (!model_.hasPhoto()) {
        update();
        message(q(cropOpenError(file)));
        return;
    }
    photo_ = image.convertToFormat(QImage::Format_RGB32);
    crop_ = model_.entries()[std::size_t(row)].src;
    update();
}

void CropConfiguratorDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(kCropPreviewX, kCropPreviewY, kCropPreviewSize, kCropPreviewSize), QColor(64, 64, 64));
    if (photo_.isNull()) return;
    const CropPreviewGeometry& g = cropPreviewGeometry(model_.orientation());
    const QRect area(g.left, g.top, g.right - g.left, g.bottom - g.top);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(area, photo_);
    if (hover_) {
        p.setPen(QPen(QColor(255, 40, 40), 2));
        p.drawRect(hover_->left, hover_->top, hover_->side, hover_->side);
    }
    if (crop_ && crop_->w > 0) {
        p.drawImage(QRect(kCropPreviewX, kCropPreviewY, kCropPreviewSize, kCropPreviewSize), photo_,
                    QRect(crop_->x, crop_->y, crop_->w, crop_->h));
    }
}

void CropConfiguratorDialog::mouseMoveEvent(QMouseEvent* event) {
    const auto square = model_.hover(event->position().toPoint().x(), event->position().toPoint().y());
    if (square.has_value() != hover_.has_value() || square) {
        hover_ = square;
        update();
    }
}

void CropConfiguratorDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (auto crop = model_.click(at.x(), at.y())) {
        crop_ = crop;
        update();
    } else if (!model_.error().empty()) {
        message(q(model_.error()));
    }
}

}  // namespace kalimo::ui
