#pragma once
// The Qt application of a test program and waiting with its event loop. Qt allows one application
// per process, and a test program links many suites: the first that asks makes it, of the kind it
// needs, and it is kept for the program's life (Qt's exit-time cleanup and a static application do
// not mix).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace kalimo::test {

// The application, made on first use as App (QApplication for widgets, QGuiApplication for text
// and pictures, QCoreApplication for sockets and D-Bus; the caller includes its header). Asking for
// widgets after a lesser kind was made is a fault of the test program: it ends with a message.
template <typename App>
App& application() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {program_invocation_short_name, nullptr};
        new App(argc, argv);
    }
    auto* app = qobject_cast<App*>(QCoreApplication::instance());
    if (!app) {
        std::fprintf(stderr, "a %s was asked for after a lesser application was made\n", App::staticMetaObject.className());
        std::abort();
    }
    return *app;
}

// Runs the event loop for `ms`.
inline void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `ms` pass; `done` is asked once per round of 20 ms and
// never again after the time is up (it may take what it finds).
inline bool pumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (done()) return true;
        if (clock.elapsed() >= ms) return false;
        pump(20);
    }
}

}  // namespace kalimo::test
