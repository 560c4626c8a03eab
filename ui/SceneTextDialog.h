#pragma once
// The scene text editor "添加文字": the caption lines of a caption file with their style, and a
// live preview drawn by the player's own caption renderer. Its rules live in tools/SceneTextEditor.

#include "tools/SceneTextEditor.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kalimo::ui {

class SceneTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit SceneTextDialog(QWidget* parent = nullptr);

    // Loads a caption file (the album maker passes its caption field).
    void openFile(const QString& file);
    QString file() const;
    const SceneTextDocument& document() const { return doc_; }
    void selectRow(int row);

    // Replaceable for scripted use: the save-file chooser.
    std::function<QString()> chooseSaveName;

signals:
    void saved(const QString& file);

public slots:
    void save();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void listLines();
    void showStyle(const SceneTextLine& line);
    void styleEdited();
    void refresh();
    void message(const QString& text);

    SceneTextDocument doc_;
    SceneTextStyle style_;
    QLineEdit* file_;
    QTreeWidget* list_;
    QPlainTextEdit* content_;
    QComboBox* spacing_;
    QPushButton* colour_;
    std::vector<QPushButton*> effects_;
    QImage preview_;
    bool filling_ = false;
};

}  // namespace kalimo::ui
