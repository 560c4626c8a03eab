#pragma once
// The photo crop configurator "生成相册小图配置文件": the photos of a folder's crop table, a click
// on the preview picks the square a small photo slot shows. Its rules live in
// tools/CropConfigurator; the preview is painted straight onto the dialog at the design's
// client-pixel positions.

#include "tools/CropConfigurator.h"

#include <QDialog>
#include <QImage>

#include <optional>

class QPushButton;
class QTreeWidget;

namespace kalimo::ui {

class CropConfiguratorDialog : public QDialog {
    Q_OBJECT
public:
    explicit CropConfiguratorDialog(QWidget* parent = nullptr);

    // Rebuilds and lists the folder's table; false (after the message) when it lists no photo.
    bool openDirectory(const QString& dir);
    void selectRow(int row);
    const CropConfiguratorModel& model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void listEntries();
    void message(const QString& text);

    CropConfiguratorModel model_;
    QTreeWidget* list_;
    std::vector<QPushButton*> sizeButtons_;
    QImage photo_;
    std::optional<PreviewSquare> hover_;
    std::optional<Rect16> crop_;
};

}  // namespace kalimo::ui
