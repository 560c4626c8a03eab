#pragma once
// The rows the album tools' dialogs share: a label with a named line edit, a named button, and the
// "提示" yes/no question that defaults to no.

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kalimo::ui {

inline QLineEdit* formField(QGridLayout* grid, int row, const char* label, const char* name) {
    grid->addWidget(new QLabel(label), row, 0);
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMinimumWidth(380);
    grid->addWidget(edit, row, 1);
    return edit;
}

inline QPushButton* formButton(QGridLayout* grid, int row, int column, const char* text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    grid->addWidget(b, row, column);
    return b;
}

inline bool askYesNo(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, "提示", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

}  // namespace kalimo::ui
