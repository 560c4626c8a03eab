#include "ui/ShellDialogs.h"

#include "launcher/ContentSite.h"
#include "saver/LockSettings.h"
#include "shell/MainWindowRules.h"
#include "shell/Skin.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kalimo {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The content site field: the launcher's key and address rules.
const SiteSetting& siteSetting() {
    static const SiteSetting rule{launcher::kWebSiteKey,
                                  [](std::string_view text) { return launcher::normaliseContentSite(text); }};
    return rule;
}

void lightBackground(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(kWindowBackground.r, kWindowBackground.g, kWindowBackground.b));
    p.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

bool isEscOrEnter(QKeyEvent* event) {
    const int k = event->key();
    return k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter;
}

}  // namespace

const LockCommandSetting& lockSetting() {
    static const LockCommandSetting rule{kLockCommandKey, kLockCommandCapacity,
                                         [](const std::string& command) { return lockCommandProblem(command, processPath()); }};
    return rule;
}

void showNotice(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Information, "提示", q(text), QMessageBox::Ok, parent);
    box.setObjectName("noticeBox");
    box.exec();
}

SkinDialog::SkinDialog(std::function<void(int)> apply, QWidget* parent) : QDialog(parent) {
    setObjectName("skinWindow");
    setWindowTitle("更换皮肤");
    lightBackground(this);
    auto* layout = new QVBoxLayout(this);
    for (const Skin& skin : skins()) {
        auto* button = new QPushButton(skin.name, this);
        button->setObjectName(QString("skinButton%1").arg(skin.number));
        button->setStyleSheet(QString("QPushButton { color: rgb(%1,%2,%3); text-align: left; padding: 4px 12px; }")
                                  .arg(skin.tabSelectedText.r)
                                  .arg(skin.tabSelectedText.g)
                                  .arg(skin.tabSelectedText.b));
        const int number = skin.number;
        connect(button, &QPushButton::clicked, this, [apply, number] { apply(number); });
        layout->addWidget(button);
    }
}

SettingsDialog::SettingsDialog(Settings& settings, AutostartEntry autostart, QWidget* parent,
                               const LockSessionFactory& lockSession)
    : QDialog(parent), settings_(settings), autostart_(std::move(autostart)) {
    setObjectName("settingsWindow");
    setWindowTitle("设置");
    lightBackground(this);
    if (lockSession) lockSession_ = lockSession();
    const SettingsChoices choices =
        openSettings(settings_, autostart_, &siteSetting(), lockSession_ ? &lockSetting() : nullptr);

    auto* layout = new QVBoxLayout(this);
    autostartBox_ = new QCheckBox("开机时自动启动程序", this);
    autostartBox_->setObjectName("autostartBox");
    autostartBox_->setChecked(choices.autostart);
    layout->addWidget(autostartBox_);

    auto* closeLabel = new QLabel("关闭时：", this);
    closeLabel->setObjectName("closeLabel");
    layout->addWidget(closeLabel);
    hideChoice_ = new QRadioButton(kCloseHideText, this);
    hideChoice_->setObjectName("closeHideChoice");
    exitChoice_ = new QRadioButton(kCloseExitText, this);
    exitChoice_->setObjectName("closeExitChoice");
    auto* group = new QButtonGroup(this);
    group->addButton(hideChoice_);
    group->addButton(exitChoice_);
    (choices.closeExits ? exitChoice_ : hideChoice_)->setChecked(true);
    layout->addWidget(hideChoice_);
    layout->addWidget(exitChoice_);

    // Kept as it is: the box is not shown, its value goes back unchanged.
    keyboardBox_ = new QCheckBox(this);
    keyboardBox_->setObjectName("listenKeyboardBox");
    keyboardBox_->setChecked(choices.listenKeyboard);
    keyboardBox_->hide();

    // Where the tabs' pages, "Kalimo官网" and the channel come from.
    auto* siteLabel = new QLabel("内容网站：", this);
    siteLabel->setObjectName("webSiteLabel");
    layout->addWidget(siteLabel);
    webSite_ = new QLineEdit(q(choices.webSite), this);
    webSite_->setObjectName("webSiteEdit");
    webSite_->setPlaceholderText("留空则使用程序自带的页面，例如 http://192.168.1.2:8000");
    webSite_->setMinimumWidth(320);
    layout->addWidget(webSite_);

    if (lockSession_) {
        // Which step locks the session after a show, the user's own command, and a way to try it.
        auto* group = new QGroupBox("锁屏", this);
        group->setObjectName("lockGroup");
        auto* lockLayout = new QVBoxLayout(group);
        lockStatus_ = new QLabel(group);
        lockStatus_->setObjectName("lockStatusLabel");
        lockStatus_->setWordWrap(true);
        lockLayout->addWidget(lockStatus_);
        auto* commandLabel = new QLabel("锁屏命令：", group);
        commandLabel->setObjectName("lockCommandLabel");
        lockLayout->addWidget(commandLabel);
        auto* row = new QHBoxLayout;
        lockCommand_ = new QLineEdit(q(choices.lockCommand), group);
        lockCommand_->setObjectName("lockCommandEdit");
        lockCommand_->setPlaceholderText("留空则自动查找");
        row->addWidget(lockCommand_, 1);
        auto* tryButton = new QPushButton("试一试", group);
        tryButton->setObjectName("tryLockButton");
        tryButton->setAutoDefault(false);
        row->addWidget(tryButton);
        lockLayout->addLayout(row);
        layout->addWidget(group);
        connect(lockCommand_, &QLineEdit::editingFinished, this, &SettingsDialog::showLockStatus);
        connect(tryButton, &QPushButton::clicked, this, &SettingsDialog::tryLock);
        showLockStatus();
    }

    for (const char* line : {"F5    相册屏保时截图", "空格  相册屏保时暂停/播放"}) {
        auto* info = new QLabel(line, this);
        info->setObjectName(line[0] == 'F' ? "infoF5" : "infoSpace");
        layout->addWidget(info);
    }

    auto* buttons = new QHBoxLayout;
    auto* applyButton = new QPushButton("应 用", this);
    applyButton->setObjectName("applyButton");
    auto* cancelButton = new QPushButton("取 消", this);
    cancelButton->setObjectName("cancelButton");
    applyButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(applyButton, &QPushButton::clicked, this, [this] {
        if (apply()) accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool SettingsDialog::apply() {
    SettingsChoices c;
    c.autostart = autostartBox_->isChecked();
    c.closeExits = exitChoice_->isChecked();
    c.listenKeyboard = keyboardBox_->isChecked();
    c.webSite = webSite_->text().toStdString();
    if (lockCommand_) c.lockCommand = lockCommand_->text().toStdString();
    const SettingsApplyResult r =
        applySettings(settings_, autostart_, c, &siteSetting(), lockCommand_ ? &lockSetting() : nullptr);
    autostartBox_->setChecked(r.autostart);
    if (!r.ok) showNotice(this, r.message);
    if (r.field == SettingsField::WebSite) webSite_->setFocus();
    if (r.field == SettingsField::LockCommand) lockCommand_->setFocus();
    return r.ok;
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::showLockStatus() {
    if (!lockSession_) return;
    lockStatus_->setText(q(lockStatusText(detectLockChain(*lockSession_, lockCommand_->text().toStdString()))));
    // A word-wrapped label does not tell the window how tall it is: reserve its lines, so that the
    // window grows with a longer text rather than cutting it.
    const int width = lockStatus_->isVisible() ? lockStatus_->width() : 300;
    lockStatus_->setMinimumHeight(lockStatus_->heightForWidth(width));
}

bool SettingsDialog::tryLock() {
    if (!lockSession_) return false;
    const std::string command = lockCommand_->text().toStdString();
    if (const std::string problem = lockCommandProblem(command, processPath()); !problem.empty()) {
        showNotice(this, problem);
        lockCommand_->setFocus();
        return false;
    }
    // The lock programs are given a few seconds to answer.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const LockResult r = kalimo::tryLock(*lockSession_, command);
    QGuiApplication::restoreOverrideCursor();
    showLockStatus();
    showNotice(this, lockTryText(r));
    return r.locked;
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    if (isEscOrEnter(event)) return event->accept();
    QDialog::keyPressEvent(event);
}

CloseHintDialog::CloseHintDialog(Settings& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
    setObjectName("closeHintWindow");
    setWindowTitle("关闭提示");
    lightBackground(this);
    auto* layout = new QVBoxLayout(this);
    hideChoice_ = new QRadioButton(kCloseHideText, this);
    hideChoice_->setObjectName("closeHideChoice");
    exitChoice_ = new QRadioButton(kCloseExitText, this);
    exitChoice_->setObjectName("closeExitChoice");
    auto* group = new QButtonGroup(this);
    group->addButton(hideChoice_);
    group->addButton(exitChoice_);
    hideChoice_->setChecked(true);
    dontAsk_ = new QCheckBox("不再询问", this);
    dontAsk_->setObjectName("dontAskBox");
    dontAsk_->setChecked(true);
    auto* ok = new QPushButton("确 认", this);
    ok->setObjectName("confirmButton");
    ok->setAutoDefault(false);
    layout->addWidget(hideChoice_);
    layout->addWidget(exitChoice_);
    layout->addWidget(dontAsk_);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &CloseHintDialog::confirm);
}

void CloseHintDialog::confirm() {
    model_.exitChosen = exitChoice_->isChecked();
    model_.dontAskAgain = dontAsk_->isChecked();
    model_.confirm(settings_);
    accept();
}

void CloseHintDialog::closeEvent(QCloseEvent* event) {
    if (!model_.mayClose()) return event->ignore();
    QDialog::closeEvent(event);
}

void CloseHintDialog::reject() {
    // Esc and the window's close button end here: refused until "确 认".
    if (model_.mayClose()) QDialog::reject();
}

void CloseHintDialog::keyPressEvent(QKeyEvent* event) {
    if (isEscOrEnter(event)) return event->accept();
    QDialog::keyPressEvent(event);
}

AboutDialog::AboutDialog(const AppContext& context, QWidget* parent) : QDialog(parent) {
    setObjectName("aboutWindow");
    setWindowTitle("关于 " + q(context.applicationName));
    lightBackground(this);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(q(mainTitle(context.applicationName, context.version)), this);
    name->setObjectName("aboutName");
    QFont f = name->font();
    f.setPointSize(14);
    f.setWeight(QFont::DemiBold);
    name->setFont(f);
    auto* version = new QLabel(q(versionLine(context.version)), this);
    version->setObjectName("aboutVersion");
    auto* blurb = new QLabel("剧情式的相册屏幕保护，让你的相片动起来!", this);
    blurb->setObjectName("aboutText");
    auto* ok = new QPushButton("确定", this);
    ok->setObjectName("aboutOk");
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(blurb);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kalimo
