#pragma once
// "软件更新下载": the program is too old. Both buttons end the program; "更新" opens the
// vendor's home page first.

#include "core/AppContext.h"

#include <QDialog>

#include <functional>
#include <string>

namespace kalimo::ui {

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(const std::string& homeAddress, std::function<void(const std::string&)> openUrl,
                 std::function<void()> hideMainWindow, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string home_;
};

// The vendor's home page: the site the web base belongs to.
std::string homeAddress(const AppContext& ctx);

}  // namespace kalimo::ui
