#pragma once
// Whether a screensaver show runs, for the tool windows open beside it: long photo runs pause while
// a show needs the machine and resume after it.

#include <QObject>

namespace kalimo::ui {

class ShowActivity : public QObject {
    Q_OBJECT
public:
    static ShowActivity& instance();
    bool running() const { return running_; }
    void setRunning(bool running);

signals:
    void runningChanged(bool running);

private:
    bool running_ = false;
};

}  // namespace kalimo::ui
