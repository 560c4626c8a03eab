// An album on every screen, as a process: kalimo-tool play under an X server of two screens (two X
// screens of one Xvfb; and, where Xorg's dummy driver is installed, one X screen split into two
// RandR monitors), with a picture of each screen taken during the show. "所有显示器" puts the show
// (its red background picture) on both; "主显示器" leaves the second screen without it.
#include "tests/saver/ShowFixture.h"

#include "support/Background.h"

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// An X server that says its display number on a pipe once it accepts clients.
class XServer {
public:
    XServer(const std::string& program, std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        args.insert(args.begin(), {"-displayfd", std::to_string(fds[1])});
        server_ = std::make_unique<test::Background>(program, args, std::vector<std::string>{});
        ::close(fds[1]);
        char c = 0;
        std::string number;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<test::Background> server_;
    std::string display_;
};

// Pixels of a screen's picture in the album's background red (nothing else on the server is red),
// or -1 when the picture cannot be read.
long redPixels(const fs::path& png) {
    QImage image(QString::fromStdString(png.string()));
    if (image.isNull()) return -1;
    image = image.convertToFormat(QImage::Format_RGB32);
    long red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    return red;
}

struct Shots {
    int status = -1;
    std::string log;
    std::vector<long> red;  // per screen
};

Shots playOn(const std::string& display, const std::string& screens) {
    test::TempDir home;
    AppContext ctx;
    test::makeProgramDir(ctx, home, "MUSIC=0\r\n");
    const fs::path album = ctx.albumDir / "相册.sc_";
    test::writeBytes(album, test::buildAlbum(test::smallAlbum()));
    fs::create_directories(home.path() / "runtime");
    const fs::path dir = home.path() / "shots";
    const auto r = test::runProgram(
        KALIMO_TOOL_BIN,
        {"play", album.string(), "--frames", "150", "--plain", "--size", "1024x768", "--screens", screens, "--shots",
         dir.string()},
        {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "KALIMO_HOME=" + home.path().string(),
         "HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + (home.path() / "runtime").string(),
         "SDL_AUDIODRIVER=dummy"});
    Shots s;
    s.status = r.status;
    s.log = r.out + r.err;
    for (int i = 0; fs::exists(dir / ("screen-" + std::to_string(i) + ".png")); ++i)
        s.red.push_back(redPixels(dir / ("screen-" + std::to_string(i) + ".png")));
    return s;
}

void expectEveryScreenOrTheMainOne(const std::string& display) {
    const Shots all = playOn(display, "all");
    ASSERT_EQ(all.status, 0) << all.log;
    ASSERT_EQ(all.red.size(), 2u) << all.log;
    // The background (64 × 48 in a 1024 × 768 frame) scaled to each screen.
    EXPECT_GT(all.red[0], 200) << all.log;
    EXPECT_GT(all.red[1], 200) << "the second screen shows the album too\n" << all.log;

    const Shots main = playOn(display, "main");
    ASSERT_EQ(main.status, 0) << main.log;
    ASSERT_EQ(main.red.size(), 2u) << main.log;
    EXPECT_GT(main.red[0], 200) << main.log;
    EXPECT_EQ(main.red[1], 0) << main.log;
}

// The program's path on PATH, or empty.
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

bool have(const char* command) { return !onPath(command).empty(); }

TEST(ScreensProcessTest, TwoXScreens) {
    if (!have("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    XServer x(onPath("Xvfb"), {"-nolisten", "tcp", "-screen", "0", "1024x768x24", "-screen", "1", "800x600x24"});
    ASSERT_FALSE(x.display().empty());
    expectEveryScreenOrTheMainOne(x.display());
}

TEST(ScreensProcessTest, TwoRandrMonitorsOfOneScreen) {
    // Xvfb takes no RandR monitors; Xorg with the dummy driver does.
    if (!have("Xorg") || !have("xrandr") || !fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"))
        GTEST_SKIP() << "needs Xorg, its dummy driver and xrandr";
    test::TempDir dir;
    test::writeText(dir / "xorg.conf",
                    "Section \"Device\"\n Identifier \"d\"\n Driver \"dummy\"\n VideoRam 64000\nEndSection\n"
                    "Section \"Monitor\"\n Identifier \"m\"\n HorizSync 5.0-1000.0\n VertRefresh 5.0-200.0\n"
                    " Modeline \"1600x600\" 80.00 1600 1700 1800 1900 600 610 620 630\nEndSection\n"
                    "Section \"Screen\"\n Identifier \"s\"\n Device \"d\"\n Monitor \"m\"\n DefaultDepth 24\n"
                    " SubSection \"Display\"\n  Depth 24\n  Modes \"1600x600\"\n  Virtual 1600 600\n"
                    " EndSubSection\nEndSection\n");
    XServer x(onPath("Xorg"), {"-config", (dir / "xorg.conf").string(), "-configdir", dir.path().string(), "-noreset",
                       "-nolisten", "tcp", "-logfile", (dir / "xorg.log").string()});
    ASSERT_FALSE(x.display().empty()) << test::readText(dir / "xorg.log");
    // The output's whole area split into a left monitor (the main one) and a right one.
    const std::string xrandr = "DISPLAY=" + x.display() + " xrandr";
    ASSERT_EQ(std::system((xrandr + " --setmonitor left 800/200x600/150+0+0 DUMMY0 >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((xrandr + " --setmonitor right 800/200x600/150+800+0 none >/dev/null").c_str()), 0);
    expectEveryScreenOrTheMainOne(x.display());
}

}  // namespace
}  // namespace kalimo
