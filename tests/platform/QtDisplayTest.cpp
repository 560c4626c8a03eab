#include "platform/qt/QtDisplay.h"
#include "support/Application.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kalimo {
namespace {

TEST(QtDisplay, FitKeepsTheAspectWithBars) {
    EXPECT_EQ(QtDisplay::fitRect({1024, 768}, {1366, 768}), QRect(171, 0, 1024, 768));
    EXPECT_EQ(QtDisplay::fitRect({1366, 768}, {1366, 768}), QRect(0, 0, 1366, 768));
    EXPECT_EQ(QtDisplay::fitRect({800, 600}, {1600, 1600}), QRect(0, 200, 1600, 1200));
    EXPECT_EQ(QtDisplay::fitRect({0, 0}, {10, 10}), QRect());
}

TEST(QtDisplay, PaintsTheFrameScaledIntoTheWindow) {
    test::application<QApplication>();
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
    test::application<QApplication>();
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
    test::application<QApplication>();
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

TEST(QtDisplay, OnlyWhatChangedIsRepaintedAndTheScreenStillShowsEachWholeFrame) {
    // A sprite moving over a patterned frame: after each present the window's backing store (what
    // the display server was given) must equal a whole fresh painting of the frame, at the frame's
    // own size and scaled up and down. A frame equal to the last one is shown without a repaint.
    test::application<QApplication>();
    for (const QSize size : {QSize(64, 48), QSize(173, 97), QSize(50, 30)}) {
        QWidget window;
        window.resize(size);
        window.show();
        QtDisplay d(&window);
        int shown = 0;
        d.setFramePaintedListener([&shown] { ++shown; });
        ASSERT_EQ(d.createWindowed(64, 48), kSurfaceOk);
        Surface* back = d.backBuffer();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) back->setPixel(x, y, std::uint16_t((x * 2113 + y * 977) & 0xFFFF));
        const std::vector<std::uint16_t> pattern(back->row(0), back->row(0) + 64 * 48);
        int painted = 0;
        for (int step = 0; step < 12; ++step) {
            std::copy(pattern.begin(), pattern.end(), d.backBuffer()->row(0));
            d.backBuffer()->fillRect({step * 5, step * 3, step * 5 + 6, step * 3 + 5}, 0xF800);
            for (int again = 0; again < (step == 6 ? 2 : 1); ++again) {
                ASSERT_EQ(d.present(), kSurfaceOk);
                QCoreApplication::processEvents();
                ++painted;
            }
            const QImage onScreen = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(
                QImage::Format_RGB32);
            const QImage whole = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(onScreen.size(), size);
            ASSERT_EQ(onScreen, whole) << size.width() << "x" << size.height() << " step " << step;
        }
        EXPECT_EQ(shown, painted);
    }
}

TEST(QtDisplay, WithoutAWindowNothingIsCreated) {
    QtDisplay d(nullptr);
    EXPECT_EQ(d.createWindowed(10, 10), kInvalidArgument);
    EXPECT_FALSE(d.created());
}

}  // namespace
}  // namespace kalimo
