#include "platform/qt/QtDisplay.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <thread>

namespace kalimo {
namespace {

// One application for the whole test program, never destroyed: Qt's own exit-time cleanup and a
// static QApplication do not mix.
void app() {
    static int argc = 1;
    static char name[] = "kalimo_platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

TEST(QtDisplay, FitKeepsTheAspectWithBars) {
    EXPECT_EQ(QtDisplay::fitRect({1024, 768}, {1366, 768}), QRect(171, 0, 1024, 768));
    EXPECT_EQ(QtDisplay::fitRect({1366, 768}, {1366, 768}), QRect(0, 0, 1366, 768));
    EXPECT_EQ(QtDisplay::fitRect({800, 600}, {1600, 1600}), QRect(0, 200, 1600, 1200));
    EXPECT_EQ(QtDisplay::fitRect({0, 0}, {10, 10}), QRect());
}

TEST(QtDisplay, PaintsTheFrameScaledIntoTheWindow) {
    app();
    QWidget window;
    window.resize(200, 100);
    window.show();
    QtDisplay d(&window);
    ASSERT_EQ(d.createWindowed(40, 40), kSurfaceOk);
    d.clear({255, 0, 0});
    d.backBuffer()->fillRect({0, 0, 20, 40}, 0x07E0);  // left half green
    ASSERT_EQ(d.present(), kSurfaceOk);

    const QImage shot = window.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(200, 100));
    EXPECT_EQ(QColor(shot.pixel(10, 50)), QColor(Qt::black));   // bar
    EXPECT_EQ(QColor(shot.pixel(190, 50)), QColor(Qt::black));  // bar
    EXPECT_EQ(QColor(shot.pixel(60, 50)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(shot.pixel(140, 50)), QColor(255, 0, 0));

    EXPECT_EQ(d.windowRect().right - d.windowRect().left, 200);
    d.release();
    EXPECT_EQ(d.present(), kNullPointer);
}

TEST(QtDisplay, PresentFromAnotherThreadRepaintsOnTheWindowThread) {
    app();
    QWidget window;
    window.resize(40, 40);
    window.show();
    QtDisplay d(&window);
    ASSERT_EQ(d.createWindowed(40, 40), kSurfaceOk);
    d.clear({0, 0, 255});
    int status = 1;
    std::thread render([&] { status = d.present(); });
    render.join();
    EXPECT_EQ(status, kSurfaceOk);
    QCoreApplication::processEvents();
    EXPECT_EQ(QColor(window.grab().toImage().pixel(20, 20)), QColor(0, 0, 255));
}

TEST(QtDisplay, WindowPaintsItselfUntilTheFirstFrameAndEachShownFrameIsCounted) {
    app();
    struct Grey : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(250, 250, 250)); }
    } window;
    window.resize(40, 40);
    window.show();
    QtDisplay d(&window);
    int shown = 0;
    d.setFramePaintedListener([&shown] { ++shown; });
    ASSERT_EQ(d.createWindowed(40, 40), kSurfaceOk);
    EXPECT_EQ(QColor(window.grab().toImage().pixel(20, 20)), QColor(250, 250, 250));
    EXPECT_EQ(shown, 0);

    d.clear({0, 255, 0});
    ASSERT_EQ(d.present(), kSurfaceOk);
    EXPECT_EQ(QColor(window.grab().toImage().pixel(20, 20)), QColor(0, 255, 0));
    EXPECT_EQ(shown, 1);
    window.grab();  // the same frame again is not a new one
    EXPECT_EQ(shown, 1);
}

TEST(QtDisplay, WithoutAWindowNothingIsCreated) {
    QtDisplay d(nullptr);
    EXPECT_EQ(d.createWindowed(10, 10), kInvalidArgument);
    EXPECT_FALSE(d.created());
}

}  // namespace
}  // namespace kalimo
