#pragma once
// Opening a folder, a file or a web address with the desktop, and telling the user when nothing
// could open it (no xdg-open, no browser): a silent click is worse than a message.

#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>

namespace kalimo::ui {

inline void tellOpenFailed(QWidget* parent, const std::string& target) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"),
                    QStringLiteral("无法打开“%1”。\n\n没有找到可以打开它的程序（xdg-open 或桌面的文件管理器、浏览器）。")
                        .arg(QString::fromStdString(target)),
                    QMessageBox::Ok, parent);
    box.setObjectName("openFailedBox");
    box.exec();
}

// `open` (the Process interface's openUrl, or the desktop's) and a message when it could not.
inline bool openOrTell(QWidget* parent, const std::string& target, const std::function<bool(const std::string&)>& open) {
    if (open && open(target)) return true;
    tellOpenFailed(parent, target);
    return false;
}

// Through Qt's own desktop services: a path or an http/https address.
inline bool openWithDesktop(const std::string& target) {
    const QString text = QString::fromStdString(target);
    const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text, QUrl::StrictMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace kalimo::ui
