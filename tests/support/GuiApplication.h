#pragma once
// A QGuiApplication for tests that render text (fonts need one; no display does): made on first
// use and kept for the test program's life, since Qt allows only one per process.

#include <QCoreApplication>
#include <QGuiApplication>

namespace kalimo::test {

inline void ensureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "kalimo_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

}  // namespace kalimo::test
