#include "ui/UpdateDialog.h"

#include "launcher/ContentSite.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kalimo::ui {

std::string homeAddress(const AppContext& ctx) { return launcher::homeAddressFor(ctx); }

UpdateDialog::UpdateDialog(const std::string& homeAddress, std::function<void(const std::string&)> openUrl,
                           std::function<void()> hideMainWindow, QWidget* parent)
    : QDialog(parent), home_(homeAddress) {
    setObjectName("updateDialog");
    setWindowTitle(QStringLiteral("软件更新下载"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");
    auto* layout = new QVBoxLayout(this);
    const QString home = QString::fromStdString(homeAddress);
    const QString lines[] = {QStringLiteral("当前版本已停止使用"), QStringLiteral("请到官网下载最新版本"),
                             QStringLiteral("网址：") + home};
    const char* names[] = {"stoppedLine", "downloadLine", "addressLine"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color: rgb(10, 100, 220);\">%2</a>")
                                     .arg(home.toHtmlEscaped(), lines[i].toHtmlEscaped()),
                                 this);
        label->setObjectName(names[i]);
        label->setToolTip(home);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(label, &QLabel::linkActivated, this, [openUrl, this] {
            if (openUrl) openUrl(home_);
        });
        layout->addWidget(label);
    }
    auto* update = new QPushButton(QStringLiteral("更新"), this);
    update->setObjectName("updateButton");
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName("cancelButton");
    // Enter must not press "更新" (nor anything else): both buttons end the program.
    for (QPushButton* b : {update, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(update);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(update, &QPushButton::clicked, this, [this, openUrl] {
        if (openUrl) openUrl(home_);
        done(QDialog::Accepted);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    if (hideMainWindow) QTimer::singleShot(100, this, [hideMainWindow] { hideMainWindow(); });
}

void UpdateDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kalimo::ui
