#include "ui/SaverPage.h"

#include "ui/WebArea.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kalimo {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

template <class T>
T* named(T* widget, const char* name, QWidget* parent = nullptr) {
    widget->setObjectName(name);
    if (parent) widget->setParent(parent);
    return widget;
}

QPushButton* button(const char* text, const char* name, const char* tip = nullptr) {
    auto* b = named(new QPushButton(QString::fromUtf8(text)), name);
    if (tip) b->setToolTip(QString::fromUtf8(tip));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* label(const char* text, const char* name) { return named(new QLabel(QString::fromUtf8(text)), name); }

void setText(QLabel* l, const std::string& text) {
    const QString t = q(text);
    if (l->text() != t) l->setText(t);  // labels are only written when their text changes
}

void fillCombo(QComboBox* box, const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& i : items) list << q(i);
    QStringList now;
    for (int i = 0; i < box->count(); ++i) now << box->itemText(i);
    if (now != list) {
        box->clear();
        box->addItems(list);
    }
}

}  // namespace

SaverPage::SaverPage(SaverPageModel& model, SaverPageServices services, QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services)) {
    setObjectName("saverPage");
    setWindowTitle(QString::fromUtf8(kSaverPageTitle));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    build();
    connectControls();
    // Enter, Escape, Space, Shift and right clicks are the page's to swallow, wherever the focus is.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    if (QWidget* view = songs_->viewport()) view->installEventFilter(this);
    refresh();
    timer_.setInterval(kPageTimerMs);
    connect(&timer_, &QTimer::timeout, this, &SaverPage::onTick);
    timer_.start();
    // The Flash probe a moment after opening (the player needs its event loop).
    QTimer::singleShot(50, this, [this] {
        if (!services_.probeFlash) {
            model_.setFlashState(FlashState::Missing);
            return;
        }
        QPointer<SaverPage> self(this);
        services_.probeFlash([self](bool available) {
            if (self) self->model_.setFlashState(available ? FlashState::Available : FlashState::Missing);
        });
    });
}

void SaverPage::build() {
    auto* root = new QHBoxLayout(this);

    // --- Left: type, file and album options ---
    auto* left = new QVBoxLayout;
    auto* types = new QHBoxLayout;
    const char* typeTexts[] = {"剧情式相册", "Flash动画", "娱乐频道"};
    const char* typeNames[] = {"typeAlbum", "typeFlash", "typeChannel"};
    for (int i = 0; i < 3; ++i) {
        typeButtons_[i] = button(typeTexts[i], typeNames[i]);
        typeButtons_[i]->setCheckable(true);
        types->addWidget(typeButtons_[i]);
    }
    left->addLayout(types);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(label("等待:", "waitTimeLabel"), row, 0);
    waitTime_ = named(new QComboBox, "waitTime");
    fillCombo(waitTime_, waitTimeItems());
    grid->addWidget(waitTime_, row, 1);
    grid->addWidget(label("分钟", "waitTimeUnit"), row++, 2);
    quietFullScreen_ = named(new QCheckBox(QString::fromUtf8("全屏程序运行时不启动屏保")), "quietFullScreen");
    grid->addWidget(quietFullScreen_, row++, 0, 1, 3);

    grid->addWidget(label("背景音乐:", "musicLabel"), row, 0);
    music_ = named(new QCheckBox(QString::fromUtf8("启用")), "music");
    grid->addWidget(music_, row++, 1, 1, 2);
    password_ = named(new QCheckBox(QString::fromUtf8("在恢复时使用密码保护")), "password");
    grid->addWidget(password_, row++, 0, 1, 3);
    exitMusicClose_ = named(new QCheckBox(QString::fromUtf8("屏保退出时停止播放音乐")), "exitMusicClose");
    grid->addWidget(exitMusicClose_, row++, 0, 1, 3);
    alphaEffect_ = named(new QCheckBox(QString::fromUtf8("3D图形硬件加速")), "alphaEffect");
    grid->addWidget(alphaEffect_, row++, 0, 1, 3);
    albumMusic_ = named(new QCheckBox(QString::fromUtf8("优先播放相册音乐")), "albumMusic");
    grid->addWidget(albumMusic_, row++, 0, 1, 3);
    flashScaleLabel_ = label("全屏显示:", "flashScaleLabel");
    grid->addWidget(flashScaleLabel_, row, 0);
    flashScale_ = named(new QCheckBox(QString::fromUtf8("启用")), "flashScale");
    grid->addWidget(flashScale_, row++, 1, 1, 2);

    fileLabel_ = label("屏保文件:", "saverFileLabel");
    grid->addWidget(fileLabel_, row, 0);
    file_ = named(new QComboBox, "saverFile");
    file_->setMinimumWidth(180);
    grid->addWidget(file_, row, 1);
    browse_ = button("浏览", "browse");
    grid->addWidget(browse_, row++, 2);

    effectLabel_ = label("场景效果:", "effectLabel");
    grid->addWidget(effectLabel_, row, 0);
    effect_ = named(new QComboBox, "effect");
    fillCombo(effect_, screenEffectItems());
    grid->addWidget(effect_, row++, 1);

    photoTimeLabel_ = label("相片显示时间:", "photoTimeLabel");
    grid->addWidget(photoTimeLabel_, row, 0);
    photoTime_ = named(new QComboBox, "photoTime");
    fillCombo(photoTime_, photoTimeItems());
    grid->addWidget(photoTime_, row, 1);
    photoTimeUnit_ = label("秒", "photoTimeUnit");
    grid->addWidget(photoTimeUnit_, row++, 2);

    orderLabel_ = label("相片顺序:", "photoOrderLabel");
    grid->addWidget(orderLabel_, row, 0);
    auto* order = new QHBoxLayout;
    orderList_ = button("顺序", "photoOrderList");
    orderRandom_ = button("随机", "photoOrderRandom");
    orderList_->setCheckable(true);
    orderRandom_->setCheckable(true);
    order->addWidget(orderList_);
    order->addWidget(orderRandom_);
    grid->addLayout(order, row++, 1, 1, 2);

    screensLabel_ = label("显示器:", "screensLabel");
    grid->addWidget(screensLabel_, row, 0);
    screens_ = named(new QComboBox, "screens");
    fillCombo(screens_, screenChoiceItems());
    grid->addWidget(screens_, row++, 1);

    resolutionLabel_ = label("屏幕分辨率:", "resolutionLabel");
    grid->addWidget(resolutionLabel_, row, 0);
    resolution_ = named(new QComboBox, "resolution");
    grid->addWidget(resolution_, row++, 1, 1, 2);
    resolutionLabel_->hide();
    resolution_->hide();
    left->addLayout(grid);

    previewButton_ = button("预 览", "preview");
    left->addWidget(previewButton_);
    // Why the screensaver cannot start by itself in this session, when that is so.
    idleNotice_ = named(new QLabel, "idleNotice");
    idleNotice_->setWordWrap(true);
    idleNotice_->setStyleSheet("color: rgb(200, 60, 0);");
    idleNotice_->hide();
    left->addWidget(idleNotice_);
    webNotice_ = named(new QLabel, "webNotice");
    webNotice_->setWordWrap(true);
    webNotice_->setStyleSheet("color: rgb(120, 120, 120);");
    webNotice_->hide();
    left->addWidget(webNotice_);
    // The parameter page of the update check goes here, unseen.
    browser_ = named(new QWidget, "paramBrowser");
    browser_->hide();
    left->addWidget(browser_);
    left->addStretch(1);
    // A fixed column, so that the list does not jump when a type hides the album controls.
    auto* leftBox = named(new QWidget, "settingsColumn");
    leftBox->setLayout(left);
    leftBox->setFixedWidth(360);
    root->addWidget(leftBox, 0);

    // --- Right: playlist and player ---
    auto* right = new QVBoxLayout;
    musicRandom_ = named(new QCheckBox(QString::fromUtf8("随机播放")), "musicRandom");
    right->addWidget(musicRandom_);
    auto* listRow = new QHBoxLayout;
    songs_ = named(new QTreeWidget, "songList");
    songs_->setColumnCount(6);
    songs_->setHeaderLabels({QString::fromUtf8("序号"), QString::fromUtf8("歌 曲"), QString::fromUtf8("时 长"),
                             QString::fromUtf8("可用标志"), QString(), QString()});
    songs_->setRootIsDecorated(false);
    songs_->setUniformRowHeights(true);
    songs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    songs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    songs_->setAllColumnsShowFocus(true);
    songs_->setColumnWidth(0, 40);
    songs_->setColumnWidth(1, 360);
    songs_->setColumnWidth(2, 50);
    songs_->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    for (int c : {3, 4, 5}) songs_->setColumnHidden(c, true);
    songs_->setMinimumWidth(260);
    listRow->addWidget(songs_, 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(button("<<", "moveTop", "移至顶部"));
    moves->addWidget(button("↑", "moveUp", "上移"));
    moves->addWidget(button("↓", "moveDown", "下移"));
    moves->addWidget(button(">>", "moveBottom", "移至最后"));
    moves->addStretch(1);
    listRow->addLayout(moves);
    right->addLayout(listRow, 1);

    auto* edit = new QHBoxLayout;
    edit->addWidget(button("添加文件", "addFile"));
    edit->addWidget(button("添加目录", "addFolder"));
    edit->addWidget(button("删除文件", "deleteFile"));
    edit->addWidget(button("删除全部", "deleteAll"));
    right->addLayout(edit);

    auto* info = new QHBoxLayout;
    songLabel_ = label("", "songLabel");
    positionLabel_ = label("0:00", "positionLabel");
    lengthLabel_ = label("/ 0:00", "lengthLabel");
    info->addWidget(songLabel_, 1);
    info->addWidget(positionLabel_);
    info->addWidget(lengthLabel_);
    right->addLayout(info);
    progress_ = named(new QSlider(Qt::Horizontal), "progress");
    progress_->setFocusPolicy(Qt::NoFocus);
    // No dragging: a click seeks (see eventFilter).
    right->addWidget(progress_);

    auto* player = new QHBoxLayout;
    play_ = button(">", "play", "播放");
    player->addWidget(play_);
    player->addWidget(button("■", "stop", "停止"));
    player->addWidget(button("<<", "previous", "上一首"));
    player->addWidget(button(">>", "next", "下一首"));
    player->addStretch(1);
    player->addWidget(label("音量", "volumeLabel"));
    volume_ = named(new QSlider(Qt::Horizontal), "volume");
    volume_->setRange(0, 100);
    volume_->setFocusPolicy(Qt::NoFocus);
    volume_->setMaximumWidth(140);
    player->addWidget(volume_);
    right->addLayout(player);
    root->addLayout(right, 1);

    // The tab's web page (and the parameter page) has a column of its own: it never lies over the
    // playlist, and "×" closes it until the tab is pressed again.
    webPanel_ = named(new QWidget, "webPanel");
    auto* panel = new QVBoxLayout(webPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    auto* close = button("×", "closeWebPanel", "关闭");
    close->setFlat(true);
    close->setFixedSize(22, 22);
    panel->addWidget(close, 0, Qt::AlignRight);
    panel->addWidget(new ui::WebArea(webPanel_), 1);
    webPanel_->setMinimumWidth(260);
    webPanel_->setMaximumWidth(460);
    connect(close, &QPushButton::clicked, webPanel_, &QWidget::hide);
    root->addWidget(webPanel_, 1);
}

void SaverPage::connectControls() {
    for (int i = 0; i < 3; ++i)
        connect(typeButtons_[i], &QPushButton::clicked, this, [this, i] { pressType(i); });
    auto values = [this]() -> SaverPageSettings& { return model_.values(); };
    connect(waitTime_, &QComboBox::activated, this, [=](int i) { values().waitIndex = i; });
    connect(effect_, &QComboBox::activated, this, [=](int i) { values().effectIndex = i; });
    connect(photoTime_, &QComboBox::activated, this, [=](int i) { values().photoTimeIndex = i; });
    connect(resolution_, &QComboBox::activated, this, [=](int i) { values().screenSizeIndex = i; });
    connect(screens_, &QComboBox::activated, this, [=](int i) { values().allScreens = i == 0; });
    connect(file_, &QComboBox::activated, this, [this](int i) {
        model_.chooseFile(i);
        refresh();
    });
    auto check = [&](QCheckBox* box, bool SaverPageSettings::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (painting_) return;
            model_.values().*field = on;
            refresh();
        });
    };
    check(music_, &SaverPageSettings::music);
    check(password_, &SaverPageSettings::password);
    check(quietFullScreen_, &SaverPageSettings::quietFullScreen);
    check(exitMusicClose_, &SaverPageSettings::exitMusicClose);
    check(alphaEffect_, &SaverPageSettings::alphaEffect);
    check(albumMusic_, &SaverPageSettings::albumMusic);
    check(flashScale_, &SaverPageSettings::flashScale);
    check(musicRandom_, &SaverPageSettings::musicRandom);
    connect(orderList_, &QPushButton::clicked, this, [this] {
        model_.values().photoRandom = false;
        refresh();
    });
    connect(orderRandom_, &QPushButton::clicked, this, [this] {
        model_.values().photoRandom = true;
        refresh();
    });
    connect(volume_, &QSlider::valueChanged, this, [this](int v) {
        if (!painting_) model_.values().volume = v;
    });
    connect(browse_, &QPushButton::clicked, this, [this] {
        const bool flash = model_.type() == kSaverFlash;
        const QString chosen = QFileDialog::getOpenFileName(
            this, QString(), q(model_.typeFolder().string()),
            flash ? QStringLiteral("*.swf (*.swf)") : QString::fromUtf8("相册 (*.sc_)"));
        if (chosen.isEmpty()) return;
        model_.browseChosen(chosen.toStdString());
        refresh();
    });
    connect(previewButton_, &QPushButton::clicked, this, &SaverPage::preview);

    auto act = [this](const char* name, std::function<void()> fn) {
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this, [this, fn] {
            fn();
            refresh();
        });
    };
    act("addFile", [this] { addFile(); });
    act("addFolder", [this] { addFolder(); });
    act("deleteFile", [this] { model_.deleteSelected(); });
    act("deleteAll", [this] { model_.deleteAll(); });
    act("moveTop", [this] { model_.move(Move::Top); });
    act("moveUp", [this] { model_.move(Move::Up); });
    act("moveDown", [this] { model_.move(Move::Down); });
    act("moveBottom", [this] { model_.move(Move::Bottom); });
    act("play", [this] { showMessage(model_.playPause()); });
    act("stop", [this] { model_.stop(); });
    act("previous", [this] { model_.previous(); });
    act("next", [this] { model_.next(); });

    connect(songs_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (painting_) return;
        std::vector<int> rows;
        for (auto* item : songs_->selectedItems()) rows.push_back(songs_->indexOfTopLevelItem(item));
        model_.setSelection(rows);
        paintedSelection_ = model_.selection();
    });
    connect(songs_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        model_.activateRow(songs_->indexOfTopLevelItem(item));
        refresh();
    });
}

void SaverPage::pressType(int type) {
    model_.pressType(type);
    refresh();  // also puts the pressed state back when it was already pressed
}

void SaverPage::showMessageText(const std::string& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, QString::fromUtf8(kMessageCaption),
                    q(text), QMessageBox::Ok, this);
    box.setObjectName("messageBox");
    box.exec();
}

void SaverPage::showMessage(const PageMessage& message) {
    if (!message.text.empty()) showMessageText(message.text, message.warning);
}

void SaverPage::addFile() {
    PageMessage refused = model_.canAddSongs();
    if (!refused.text.empty()) return showMessage(refused);
    const QString chosen =
        QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromUtf8("音乐文件(*.mp3)"));
    if (chosen.isEmpty()) return;
    showMessage(model_.addFile(chosen.toStdString()));
}

void SaverPage::addFolder() {
    PageMessage refused = model_.canAddSongs();
    if (!refused.text.empty()) return showMessage(refused);
    const QString folder = QFileDialog::getExistingDirectory(this, QString::fromUtf8(kFolderDialogTitle));
    if (folder.isEmpty()) return;
    showMessage(model_.addFolder(folder.toStdString()));
}

bool SaverPage::waitForFlashProbe() {
    if (model_.flashState() != FlashState::Unknown) return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QTimer poll, limit;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (model_.flashState() != FlashState::Unknown) loop.quit();
    });
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(50);
    limit.start(services_.flashWaitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    // A probe that never answers within the bound counts as no player.
    if (model_.flashState() == FlashState::Unknown) model_.setFlashState(FlashState::Missing);
    return true;
}

void SaverPage::preview() {
    PreviewResult result = model_.preview();
    if (result.step == PreviewStep::WaitForFlash) {
        waitForFlashProbe();
        result = model_.preview();
    }
    refresh();
    if (result.step == PreviewStep::Message) return showMessage(result.message);
    if (result.step == PreviewStep::Start && services_.startShow) services_.startShow(result);
}

void SaverPage::onTick() {
    if (!model_.tick()) {
        timer_.stop();  // a show is on
    } else if (const PageMessage notice = model_.takeSaveNotice(); !notice.text.empty()) {
        // A save that failed is said once; the model keeps trying.
        showMessage(notice);
    }
    // Hidden (the main window in the tray): nothing is painted until it shows again.
    if (isVisible() && model_.takeDirty()) refresh();
}

void SaverPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void SaverPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A failure is said by the next tick, which also tries again.
    model_.saveSettings();
}

void SaverPage::refresh() {
    painting_ = true;
    const SaverPageSettings& v = model_.values();
    const TypeControls shown = model_.typeControls();
    for (int i = 0; i < 3; ++i) typeButtons_[i]->setChecked(model_.type() == i);
    typeButtons_[2]->setVisible(model_.channelButtonShown());

    waitTime_->setCurrentIndex(v.waitIndex);
    music_->setChecked(v.music);
    password_->setChecked(v.password);
    quietFullScreen_->setChecked(v.quietFullScreen);
    exitMusicClose_->setChecked(v.exitMusicClose);
    alphaEffect_->setChecked(v.alphaEffect);
    albumMusic_->setChecked(v.albumMusic);
    flashScale_->setChecked(v.flashScale);
    effect_->setCurrentIndex(v.effectIndex);
    photoTime_->setCurrentIndex(v.photoTimeIndex);
    orderList_->setChecked(!v.photoRandom);
    orderRandom_->setChecked(v.photoRandom);
    screens_->setCurrentIndex(v.allScreens ? 0 : 1);
    fillCombo(resolution_, model_.resolutions());
    resolution_->setCurrentIndex(v.screenSizeIndex);
    musicRandom_->setChecked(v.musicRandom);
    volume_->setValue(v.volume);
    fillCombo(file_, model_.fileItems());
    file_->setCurrentIndex(model_.fileIndex());

    for (QWidget* w : std::initializer_list<QWidget*>{fileLabel_, file_, browse_}) w->setVisible(shown.fileList);
    for (QWidget* w : std::initializer_list<QWidget*>{effectLabel_, effect_, photoTimeLabel_, photoTime_, photoTimeUnit_,
                                                      orderLabel_, orderList_, orderRandom_, screensLabel_, screens_,
                                                      alphaEffect_, albumMusic_})
        w->setVisible(shown.albumOptions);
    flashScaleLabel_->setVisible(shown.flashScale);
    flashScale_->setVisible(shown.flashScale);
    music_->setEnabled(model_.musicBoxEnabled());
    exitMusicClose_->setEnabled(model_.exitMusicEnabled());
    albumMusic_->setEnabled(model_.albumMusicEnabled());

    paintRows();
    paintPlayer();
    painting_ = false;
}

void SaverPage::paintRows() {
    const auto& rows = model_.rows();
    if (rows != paintedRows_) {
        songs_->setUpdatesEnabled(false);
        // Rows are reused, so a reload of a long list does not rebuild every item.
        while (songs_->topLevelItemCount() > int(rows.size())) delete songs_->takeTopLevelItem(songs_->topLevelItemCount() - 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QTreeWidgetItem* item = int(i) < songs_->topLevelItemCount() ? songs_->topLevelItem(int(i)) : nullptr;
            if (!item) {
                item = new QTreeWidgetItem;
                item->setTextAlignment(2, Qt::AlignCenter);
                item->setTextAlignment(3, Qt::AlignCenter);
                songs_->addTopLevelItem(item);
            }
            const SongRow& r = rows[i];
            if (i < paintedRows_.size() && paintedRows_[i] == r) continue;
            item->setText(0, q(r.number));
            item->setText(1, q(r.song));
            item->setText(2, q(r.duration));
            item->setText(3, q(r.flag));
            item->setText(5, q(r.path));
        }
        songs_->setUpdatesEnabled(true);
        paintedRows_ = rows;
        paintedSelection_.clear();
        songs_->clearSelection();
    }
    if (model_.selection() != paintedSelection_) {
        songs_->clearSelection();
        for (int r : model_.selection())
            if (auto* item = songs_->topLevelItem(r)) item->setSelected(true);
        paintedSelection_ = model_.selection();
    }
    const int show = model_.takeRowToShow();
    if (show >= 0) {
        if (auto* item = songs_->topLevelItem(show)) {
            songs_->scrollToItem(item);
            songs_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            songs_->setFocus();
        }
    }
}

void SaverPage::paintPlayer() {
    setText(songLabel_, model_.songLabel());
    setText(positionLabel_, model_.positionLabel());
    setText(lengthLabel_, model_.lengthLabel());
    if (progress_->maximum() != model_.progressMax()) progress_->setRange(0, model_.progressMax());
    if (progress_->value() != model_.progressValue()) progress_->setValue(model_.progressValue());
    if (play_->text() != q(model_.playButtonText())) play_->setText(q(model_.playButtonText()));
}

namespace {

bool swallowedKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Space ||
           key == Qt::Key_Shift;
}

}  // namespace

bool SaverPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (swallowedKey(key->key())) {
                event->accept();
                return true;
            }
            if (event->type() == QEvent::KeyPress && key->text().size() == 1 &&
                model_.testKey(key->text()[0].toLatin1()) != TestAction::None) {
                keyPressEvent(key);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
            break;
        case QEvent::ContextMenu: return true;
        default: break;
    }
    if (watched == progress_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() == Qt::LeftButton) {
                    const QRect r = progress_->rect();
                    model_.seekClick(int(e->position().x()), r.left(), r.right());
                }
                return true;
            }
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress: return true;  // the slider shows; it is not dragged
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SaverPage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Space:
        case Qt::Key_Shift: event->accept(); return;  // swallowed
        default: break;
    }
    const QString text = event->text();
    if (text.size() == 1) {
        const TestAction action = model_.testKey(text[0].toLatin1());
        if (action != TestAction::None) {
            if (services_.testAction) services_.testAction(action);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SaverPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return event->accept();
    QWidget::mousePressEvent(event);
}

void SaverPage::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

QJsonObject SaverPage::describe() const {
    QJsonObject page;
    const char* typeNames[] = {"album", "flash", "channel"};
    page["type"] = typeNames[std::clamp(model_.type(), 0, 2)];
    page["typeIndex"] = model_.type();
    page["visible"] = isVisible();
    const FlashState flash = model_.flashState();
    page["flashPlayer"] = flash == FlashState::Available ? "available" : flash == FlashState::Missing ? "missing" : "unknown";
    QJsonObject controls;
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith("qt_") || qobject_cast<QMessageBox*>(w) || w->window() != window()) continue;
        QJsonObject c;
        c["class"] = w->metaObject()->className();
        c["visible"] = w->isVisibleTo(const_cast<SaverPage*>(this)) && isVisible();
        c["shown"] = !w->isHidden();
        c["enabled"] = w->isEnabled();
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        c["rect"] = QJsonArray{at.x(), at.y(), w->width(), w->height()};
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            c["text"] = b->text();
            c["checked"] = b->isChecked();
            if (!b->toolTip().isEmpty()) c["toolTip"] = b->toolTip();
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            c["value"] = box->currentText();
            c["index"] = box->currentIndex();
            QJsonArray items;
            for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
            c["items"] = items;
        } else if (auto* s = qobject_cast<QSlider*>(w)) {
            c["value"] = s->value();
            c["minimum"] = s->minimum();
            c["maximum"] = s->maximum();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            c["text"] = l->text();
        }
        controls[name] = c;
    }
    page["controls"] = controls;
    QJsonArray songs;
    const auto& rows = model_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SongRow& r = rows[i];
        QJsonObject row;
        row["number"] = q(r.number);
        row["song"] = q(r.song);
        row["duration"] = q(r.duration);
        row["flag"] = q(r.flag);
        row["path"] = q(r.path);
        row["selected"] = std::find(model_.selection().begin(), model_.selection().end(), int(i)) != model_.selection().end();
        songs.append(row);
    }
    page["songs"] = songs;
    QJsonArray boxes;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || !box->isVisible()) continue;
        QJsonObject b;
        b["title"] = box->windowTitle();
        b["text"] = box->text();
        b["icon"] = box->icon() == QMessageBox::Warning ? "warning" : "information";
        QJsonArray buttons;
        for (QAbstractButton* button : box->buttons()) buttons.append(button->text());
        b["buttons"] = buttons;
        boxes.append(b);
    }
    page["messageBoxes"] = boxes;
    return page;
}

void SaverPage::showIdleNotice(const std::string& text) {
    idleNotice_->setText(QString::fromStdString(text));
    idleNotice_->setVisible(!text.empty());
}

void SaverPage::showWebNotice(const std::string& text) {
    webNotice_->setText(QString::fromStdString(text));
    webNotice_->setVisible(!text.empty());
}

}  // namespace kalimo
