#include "ui/MainTray.h"

#include "ui/ProgramIcon.h"

namespace kalimo {

MainTray::MainTray(const QString& tip, QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName("trayMenu");
    auto entry = [this](const char* name, const char* text, void (MainTray::*signal)()) {
        QAction* a = menu_->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, signal);
    };
    entry("trayAbout", "关于", &MainTray::aboutChosen);
    entry("trayRestore", "恢复", &MainTray::restoreChosen);
    entry("trayExit", "退出", &MainTray::exitChosen);
    menu_->addSeparator();
    entry("trayLock", "锁机", &MainTray::lockChosen);
    entry("trayPreview", "预览屏保", &MainTray::previewChosen);
    connect(menu_.get(), &QMenu::aboutToShow, this, &MainTray::menuOpening);

    icon_ = new QSystemTrayIcon(programIcon(), this);
    icon_->setObjectName("trayIcon");
    icon_->setToolTip(tip);
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) emit leftClicked();
        // An XEmbed tray reports the right click itself; the menu follows on its own.
        if (reason == QSystemTrayIcon::Context) emit menuOpening();
    });
}

MainTray::~MainTray() {
    // The icon refers to the menu: it goes first.
    delete icon_;
}

void MainTray::show() { icon_->show(); }

void MainTray::remove() { icon_->hide(); }

void MainTray::setShowRunning(bool running) {
    for (const char* name : {"trayLock", "trayPreview"})
        if (auto* action = menu_->findChild<QAction*>(name)) action->setEnabled(!running);
}

bool MainTray::available() const { return QSystemTrayIcon::isSystemTrayAvailable() && icon_->isVisible(); }

}  // namespace kalimo
