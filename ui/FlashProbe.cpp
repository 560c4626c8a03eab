#include "ui/FlashProbe.h"

#include "core/FileIO.h"
#include "platform/SwfHeader.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace kalimo {

std::vector<std::uint8_t> probeMovie() {
    SimpleSwf movie;
    movie.width = 32;
    movie.height = 32;
    movie.frames = 2;
    movie.background = 0xFFFFFF;
    return buildSimpleSwf(movie);
}

namespace {

// Everything one probe keeps alive until it has answered.
struct Probe {
    QWidget host;  // hidden, 0 x 0
    QTemporaryDir dir;
    std::unique_ptr<FlashControl> control;
    QTimer timeout;
    std::function<void(bool)> done;
    bool answered = false;

    void answer(bool available) {
        if (answered) return;
        answered = true;
        timeout.stop();
        auto callback = std::move(done);
        // The control may be inside its own callback: let the stack unwind before it goes.
        QTimer::singleShot(0, [this] { delete this; });
        if (callback) callback(available);
    }
};

}  // namespace

void probeFlash(const FlashControlFactory& factory, std::function<void(bool available)> done, int timeoutMs) {
    auto* probe = new Probe;
    probe->done = std::move(done);
    probe->host.setAttribute(Qt::WA_DontShowOnScreen);
    probe->host.resize(0, 0);
    if (factory) probe->control = factory(&probe->host);
    const std::filesystem::path file =
        probe->dir.isValid() ? std::filesystem::path(probe->dir.path().toStdString()) / "probe.swf" : std::filesystem::path();
    if (!probe->control || file.empty() || !writeFileAtomic(file, probeMovie())) {
        QTimer::singleShot(0, [probe] { probe->answer(false); });
        return;
    }
    probe->control->setBackgroundColor(0xFFFFFF);
    probe->control->setLoadListener([probe](FlashMovieState state) { probe->answer(state == FlashMovieState::Ready); });
    probe->control->loadMovie(0, file);
    probe->control->stop();
    probe->timeout.setSingleShot(true);
    QObject::connect(&probe->timeout, &QTimer::timeout, [probe] { probe->answer(false); });
    probe->timeout.start(timeoutMs);
}

bool probeFlashAndWait(const FlashControlFactory& factory, int timeoutMs) {
    QEventLoop loop;
    bool result = false;
    bool finished = false;
    probeFlash(factory, [&](bool available) {
        result = available;
        finished = true;
        loop.quit();
    }, timeoutMs);
    if (!finished) loop.exec();
    return result;
}

}  // namespace kalimo
