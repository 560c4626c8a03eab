#include "ui/ImageConverterDialog.h"
#include "ui/OpenNotice.h"

#include "ui/ShowActivity.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kalimo::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QComboBox* widthList(const std::vector<std::string>& choices, const char* name) {
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setObjectName(name);
    for (const auto& c : choices) box->addItem(q(c));
    return box;
}

}  // namespace

ImageConverterDialog::ImageConverterDialog(QWidget* parent, bool showHiddenOptions) : QDialog(parent) {
    setObjectName("imageConverterDialog");
    setWindowTitle(QString::fromUtf8(kConverterTitle));
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");
    openFolder_ = [this](const QString& dir) { openOrTell(this, dir.toStdString(), openWithDesktop); };
    // A screensaver show needs the machine: the run waits for its end.
    connect(&ShowActivity::instance(), &ShowActivity::runningChanged, this,
            [this](bool showing) { showing ? pauseRun() : resumeRun(); });

    auto* grid = new QGridLayout;
    source_ = new QLineEdit;
    source_->setObjectName("sourceDir");
    output_ = new QLineEdit;
    output_->setObjectName("outputDir");
    auto* browseSource = new QPushButton("浏览");
    browseSource->setObjectName("browseSource");
    auto* browseOutput = new QPushButton("浏览");
    browseOutput->setObjectName("browseOutput");
    grid->addWidget(new QLabel("图片目录："), 0, 0);
    grid->addWidget(source_, 0, 1);
    grid->addWidget(browseSource, 0, 2);
    grid->addWidget(new QLabel("输出目录："), 1, 0);
    grid->addWidget(output_, 1, 1);
    grid->addWidget(browseOutput, 1, 2);
    landscape_ = widthList(kLandscapeWidthChoices, "landscapeWidth");
    portrait_ = widthList(kPortraitWidthChoices, "portraitWidth");
    grid->addWidget(new QLabel("横向图片裁剪后宽度："), 2, 0);
    grid->addWidget(landscape_, 2, 1);
    grid->addWidget(new QLabel("竖向图片裁剪后宽度："), 3, 0);
    grid->addWidget(portrait_, 3, 1);

    auto* modeRow = new QHBoxLayout;
    modes_ = new QButtonGroup(this);
    const struct { const char* text; const char* name; ConvertMode mode; } modeButtons[] = {
        {"相册", "modeAlbum", ConvertMode::Album},
        {"网站预览", "modeWeb", ConvertMode::WebPreview},
        {"自定义", "modeCustom", ConvertMode::Custom},
    };
    for (const auto& m : modeButtons) {
        auto* b = new QRadioButton(QString::fromUtf8(m.text));
        b->setObjectName(m.name);
        modes_->addButton(b, int(m.mode));
        modeRow->addWidget(b);
    }
    modeRow->addStretch();
    grid->addLayout(modeRow, 4, 0, 1, 3);

    auto* qualityRow = new QHBoxLayout;
    quality_ = new QSlider(Qt::Horizontal);
    quality_->setObjectName("quality");
    quality_->setRange(1, 10);
    quality_->setValue(9);
    qualityLabel_ = new QLabel(q(qualityLabel(9)));
    qualityLabel_->setObjectName("qualityLabel");
    qualityRow->addWidget(new QLabel("压缩质量："));
    qualityRow->addWidget(quality_);
    qualityRow->addWidget(qualityLabel_);
    keepSize_ = new QCheckBox("原图尺寸不变");
    keepSize_->setObjectName("keepSize");
    qualityRow->addWidget(keepSize_);
    grid->addLayout(qualityRow, 5, 0, 1, 3);

    auto* hiddenRow = new QHBoxLayout;
    saveBmp_ = new QCheckBox("保存BMP");
    saveBmp_->setObjectName("saveBmp");
    shrinkCut_ = new QCheckBox("缩小剪切");
    shrinkCut_->setObjectName("shrinkCut");
    backgroundHeight_ = new QCheckBox("背景图高度");
    backgroundHeight_->setObjectName("backgroundHeight");
    fixedHeight_ = new QCheckBox("缩放后高度");
    fixedHeight_->setObjectName("fixedHeight");
    heightEdit_ = new QLineEdit;
    heightEdit_->setObjectName("heightEdit");
    for (QWidget* w : std::initializer_list<QWidget*>{saveBmp_, shrinkCut_, backgroundHeight_, fixedHeight_, heightEdit_}) {
        hiddenRow->addWidget(w);
        w->setVisible(showHiddenOptions);
    }
    hiddenRow->addStretch();
    grid->addLayout(hiddenRow, 6, 0, 1, 3);

    rows_ = new QTreeWidget;
    rows_->setObjectName("rows");
    rows_->setRootIsDecorated(false);
    rows_->setHeaderLabels({"序号", "图片文件", "源分辨率", "输出分辨率", "状态"});
    const int widths[] = {40, 150, 95, 95, 40};
    for (int i = 0; i < 5; ++i) rows_->setColumnWidth(i, widths[i]);

    convert_ = new QPushButton("转 换");
    convert_->setObjectName("convert");
    openOutput_ = new QPushButton("打开输出目录");
    openOutput_->setObjectName("openOutput");
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(openOutput_);
    buttonRow->addWidget(convert_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(rows_, 1);
    layout->addLayout(buttonRow);
    resize(560, 520);

    buttons_ = {browseSource, browseOutput, convert_, openOutput_};
    poll_ = new QTimer(this);
    poll_->setInterval(50);

    connect(browseSource, &QPushButton::clicked, this, [this] { chooseFolder(source_); });
    connect(browseOutput, &QPushButton::clicked, this, [this] { chooseFolder(output_); });
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { setMode(ConvertMode(id)); });
    connect(quality_, &QSlider::valueChanged, this, [this](int v) { qualityLabel_->setText(q(qualityLabel(v))); });
    connect(convert_, &QPushButton::clicked, this, &ImageConverterDialog::startConversion);
    connect(openOutput_, &QPushButton::clicked, this, [this] {
        if (!output_->text().isEmpty() && openFolder_) openFolder_(output_->text());
    });
    connect(poll_, &QTimer::timeout, this, &ImageConverterDialog::pollRows);
    setMode(ConvertMode::Custom);
}

ImageConverterDialog::~ImageConverterDialog() {
    if (batch_) {
        batch_->cancel();
        batch_->wait();
    }
}

void ImageConverterDialog::setSourceDir(const QString& dir) { source_->setText(dir); }
void ImageConverterDialog::setOutputDir(const QString& dir) { output_->setText(dir); }

void ImageConverterDialog::setMode(ConvertMode mode) {
    if (auto* b = modes_->button(int(mode))) b->setChecked(true);
    const ConverterModeView view = converterModeView(mode);
    landscape_->setEditText(q(view.landscapeText));
    portrait_->setEditText(q(view.portraitText));
    landscape_->setEnabled(view.listsEnabled && !batch_);
    portrait_->setEnabled(view.listsEnabled && !batch_);
}

void ImageConverterDialog::chooseFolder(QLineEdit* field) {
    const QString dir = QFileDialog::getExistingDirectory(this, "请选择目录", field->text());
    if (!dir.isEmpty()) field->setText(dir);
}

void ImageConverterDialog::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::Information, "提示", text, QMessageBox::Ok, this);
    box.setObjectName("message");
    box.exec();
}

void ImageConverterDialog::startConversion() {
    if (batch_) return;
    ConverterForm form;
    form.sourceDir = source_->text().toStdString();
    form.outputDir = output_->text().toStdString();
    form.landscapeText = landscape_->currentText().trimmed().toStdString();
    form.portraitText = portrait_->currentText().trimmed().toStdString();
    form.mode = ConvertMode(modes_->checkedId());
    form.quality = quality_->value();
    form.keepSize = keepSize_->isChecked();
    form.saveBmp = saveBmp_->isChecked();
    form.shrinkCut = shrinkCut_->isChecked();
    form.backgroundHeight = backgroundHeight_->isChecked();
    if (fixedHeight_->isChecked()) form.heightText = heightEdit_->text().trimmed().toStdString();
    ConverterStart start = kalimo::startConversion(form);

    rows_->clear();
    for (std::size_t i = 0; i < start.names.size(); ++i) {
        auto* item = new QTreeWidgetItem(rows_);
        item->setText(0, QString::number(int(i) + 1));
        item->setText(1, q(start.names[i]));
    }
    if (!start.ok) {
        showMessage(q(start.message));
        switch (start.focus) {
            case ConverterField::Source: source_->setFocus(); break;
            case ConverterField::Output: output_->setFocus(); break;
            case ConverterField::LandscapeWidth: landscape_->setFocus(); break;
            case ConverterField::PortraitWidth: portrait_->setFocus(); break;
            case ConverterField::Height: heightEdit_->setFocus(); break;
            default: break;
        }
        return;
    }
    // Rows come from the workers; the window only picks them up on its timer.
    batch_ = std::make_unique<PhotoBatch>(start.jobs, start.options, [this](const PhotoRow& row) {
        std::lock_guard lock(finishedMutex_);
        finished_.push_back(row);
    });
    setBusy(true);
    batch_->start();
    poll_->start();
}

void ImageConverterDialog::pauseRun() {
    if (batch_) batch_->pause();
}

void ImageConverterDialog::resumeRun() {
    if (batch_) batch_->resume();
}

void ImageConverterDialog::pollRows() {
    std::vector<PhotoRow> rows;
    {
        std::lock_guard lock(finishedMutex_);
        rows.swap(finished_);
    }
    for (const auto& row : rows) {
        QTreeWidgetItem* item = rows_->topLevelItem(row.index);
        if (!item) continue;
        item->setText(2, q(sizeText(row.sourceWidth, row.sourceHeight)));
        item->setText(3, q(sizeText(row.outWidth, row.outHeight)));
        item->setText(4, QString::fromUtf8(statusText(row.ok)));
        // Why a row is X, or the name its photo was saved under.
        const std::string& why = row.ok ? row.note : row.error;
        for (int column : {1, 4}) item->setToolTip(column, q(why));
        rows_->scrollToItem(item);
    }
    if (batch_ && batch_->finished()) {
        poll_->stop();
        batch_->wait();
        {
            std::lock_guard lock(finishedMutex_);
            if (!finished_.empty()) {  // the last rows came in after the swap above
                poll_->start();
                return;
            }
        }
        batch_.reset();
        setBusy(false);
        emit conversionFinished();
        showMessage(QString::fromUtf8(kMsgConvertDone));
    }
}

void ImageConverterDialog::setBusy(bool busy) {
    for (QPushButton* b : buttons_) b->setEnabled(!busy);
    for (QAbstractButton* b : modes_->buttons()) b->setEnabled(!busy);
    const bool lists = converterModeView(ConvertMode(modes_->checkedId())).listsEnabled;
    landscape_->setEnabled(!busy && lists);
    portrait_->setEnabled(!busy && lists);
}

}  // namespace kalimo::ui
