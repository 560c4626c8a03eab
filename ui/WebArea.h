#pragma once
// The place a page keeps for its web page: the main window puts the tab's web view here, so that
// each page decides where the view goes and the view never covers the page's own controls.

#include <QVBoxLayout>
#include <QWidget>

namespace kalimo::ui {

class WebArea : public QWidget {
public:
    explicit WebArea(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName("webArea");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Takes `view` as its only content.
    void setView(QWidget* view) {
        view->setParent(this);
        layout()->addWidget(view);
        view_ = view;
        view->show();
    }
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

}  // namespace kalimo::ui
