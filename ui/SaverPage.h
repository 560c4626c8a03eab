#pragma once
// The screensaver settings page "屏保设置" (page 1 of the main window). Every rule lives in
// SaverPageModel; this widget builds the controls, forwards their events and paints the model.

#include "saver/SaverPageModel.h"

#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace kalimo {

struct SaverPageServices {
    // Starts the Flash probe; the callback gets the answer later, on the user-interface thread.
    std::function<void(std::function<void(bool available)>)> probeFlash;
    // Starts the screensaver the preview asked for (the launcher's start message).
    std::function<void(const PreviewResult&)> startShow;
    // The test keys of TEST_FUNCTION_FLAG.
    std::function<void(TestAction)> testAction;
    // Longest wait of a preview for the Flash probe.
    int flashWaitMs = kFlashProbeWaitMs;
};

class SaverPage : public QWidget {
    Q_OBJECT
public:
    SaverPage(SaverPageModel& model, SaverPageServices services, QWidget* parent = nullptr);

    SaverPageModel& model() { return model_; }
    // Paints every control from the model.
    void refresh();
    // The page for scripts: type, every named control (value, visibility, screen rectangle), the
    // song rows and the open message boxes.
    QJsonObject describe() const;
    // The 500 ms timer (the launcher stops and restarts it around a show).
    QTimer& pageTimer() { return timer_; }
    // The idle watch's word that this session gives no idle time (empty: none).
    void showIdleNotice(const std::string& text);
    // Why the page goes without its web content (empty: no word).
    void showWebNotice(const std::string& text);
    // "预 览" as the button does it.
    void preview();
    // The column of the tab's web page, opened again when the page loads anew.
    QWidget* webPanel() const { return webPanel_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Out of sight (the main window into the tray, another tab): the settings are saved, so that a
    // change is not left for the 30 s timer.
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void connectControls();
    void onTick();
    void showMessage(const PageMessage& message);
    void showMessageText(const std::string& text, bool warning);
    void pressType(int type);
    void addFile();
    void addFolder();
    void paintRows();
    void paintPlayer();
    bool waitForFlashProbe();

    SaverPageModel& model_;
    SaverPageServices services_;
    QTimer timer_;
    bool painting_ = false;
    std::size_t paintedRowsVersion_ = 0;

    QPushButton* typeButtons_[3]{};
    QComboBox* waitTime_ = nullptr;
    QCheckBox* music_ = nullptr;
    QCheckBox* password_ = nullptr;
    QCheckBox* quietFullScreen_ = nullptr;
    QCheckBox* exitMusicClose_ = nullptr;
    QCheckBox* alphaEffect_ = nullptr;
    QCheckBox* albumMusic_ = nullptr;
    QLabel* flashScaleLabel_ = nullptr;
    QCheckBox* flashScale_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QComboBox* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* effectLabel_ = nullptr;
    QComboBox* effect_ = nullptr;
    QLabel* photoTimeLabel_ = nullptr;
    QComboBox* photoTime_ = nullptr;
    QLabel* photoTimeUnit_ = nullptr;
    QLabel* orderLabel_ = nullptr;
    QPushButton* orderList_ = nullptr;
    QPushButton* orderRandom_ = nullptr;
    QLabel* resolutionLabel_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QLabel* screensLabel_ = nullptr;
    QComboBox* screens_ = nullptr;  // "所有显示器" / "主显示器"
    QPushButton* previewButton_ = nullptr;
    QCheckBox* musicRandom_ = nullptr;
    QTreeWidget* songs_ = nullptr;
    QSlider* progress_ = nullptr;
    QSlider* volume_ = nullptr;
    QLabel* songLabel_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QPushButton* play_ = nullptr;
    QWidget* browser_ = nullptr;
    QLabel* idleNotice_ = nullptr;
    QLabel* webNotice_ = nullptr;
    QWidget* webPanel_ = nullptr;
    std::vector<SongRow> paintedRows_;
    std::vector<int> paintedSelection_;
};

}  // namespace kalimo
