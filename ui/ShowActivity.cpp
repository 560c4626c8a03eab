#include "ui/ShowActivity.h"

namespace kalimo::ui {

ShowActivity& ShowActivity::instance() {
    static ShowActivity activity;
    return activity;
}

void ShowActivity::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    emit runningChanged(running);
}

}  // namespace kalimo::ui
