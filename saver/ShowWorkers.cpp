#include "saver/ShowWorkers.h"

namespace kalimo {

bool ShowWorkers::startLoadThread(std::function<void()> idleCheck) {
    LoadThreadSetup setup;
    setup.context = &context_;
    setup.holder = &holder;
    setup.show = &show;
    setup.music = music.control;
    setup.idleCheck = std::move(idleCheck);
    if (loader_) loader_->stop();
    loader_ = std::make_unique<CLoadThread>(std::move(setup));
    return loader_->start();
}

void ShowWorkers::stop() {
    if (loader_) loader_->stop();
    loader_.reset();
    music.taskWorker.reset();
    music.musicWorker.reset();
    // An engine the render thread did not get to release goes with its display now.
    std::lock_guard lock(holder.mutex);
    if (holder.engine) holder.engine->releaseSurfaces();
    holder.engine.reset();
}

}  // namespace kalimo
