// kalimo-tool idle: the idle watch and the screensaver launch of the main role, alone (watch), a
// program holding an idle inhibit over D-Bus (inhibit), and the lock chain (lock).
#include "ToolCommand.h"
#include "ToolStatus.h"

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "platform/ExecutablePath.h"
#include "platform/SystemProcess.h"
#include "platform/LockGuard.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "platform/qt/QtDisplay.h"
#include "platform/session/DesktopIdleSource.h"
#include "platform/web/WebModule.h"
#include "saver/ShowWorkers.h"
#include "saver/LockChain.h"
#include "ui/SaverShow.h"
#include "ui/QtTranslations.h"
#include "ui/SaverRuntime.h"
#include "app/web/WebModule.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace kalimo::tool {
namespace {

namespace fs = std::filesystem;

void setUpContext(AppContext& ctx) {
    const fs::path self = platform::executablePath();
    setPaths(ctx, programDirectoryFor(self, std::getenv("KALIMO_HOME")));
    ctx.executablePath = self;
    ctx.executableName = self.filename().string();
    createDataDirectories(ctx);
}

int signalPipe[2] = {-1, -1};
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// Process tests cannot wait through real idle minutes: KALIMO_TEST_IDLE_MINUTE_MS shortens the
// idle watch's minute, and with it every hold and the tick. Unset or invalid: the real minute.
IdleTimes idleTimesFromEnvironment() {
    const char* text = std::getenv("KALIMO_TEST_IDLE_MINUTE_MS");
    long long minuteMs = 0;
    if (!text || !*text || !parseInt(text, 1000, 60000, minuteMs)) return {};
    std::fprintf(stderr, "kalimo-tool: test idle minute of %lld ms\n", minuteMs);
    return IdleTimes::withMinute(minuteMs);
}

constexpr const char* kWatchUsage =
    "usage: kalimo-tool idle watch [--state-file FILE] [--show-seconds S] [--plain]";

int watchCommand(const std::vector<std::string>& args) {
    std::string stateFile;
    long long showSeconds = 0;
    bool plain = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--state-file" && i + 1 < args.size()) {
            stateFile = args[++i];
        } else if (args[i] == "--show-seconds" && i + 1 < args.size()) {
            if (!parseInt(args[++i], 1, 86400, showSeconds)) return wrongUse("--show-seconds must be 1-86400");
        } else if (args[i] == "--plain") {
            plain = true;
        } else {
            return wrongUse(kWatchUsage);
        }
    }
    // SIGTERM / SIGINT end the watch; SIGUSR1 asks for a launch (as the tray's "预览屏保").
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return fail("socketpair failed");
    std::signal(SIGUSR1, [](int) {
        const char c = 2;
        [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
    });
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    AppContext& ctx = app();
    setUpContext(ctx);
    // As in the program, the web engine comes with the first Flash clip, not with the watch.
    const bool flash = !plain && !web::findRuffleDirectory().empty();
    static int qtArgc = 1;
    static char qtName[] = "kalimo-tool";
    static char* qtArgv[] = {qtName, nullptr};
    QApplication qt(qtArgc, qtArgv);
    ui::installQtTranslations(qt);
    QApplication::setQuitOnLastWindowClosed(false);

    // The command's workers; they are stopped and joined when it returns.
    ShowWorkers workers(ctx);
    MusicRuntime& music = workers.music;
    loadMusicSettings(ctx, *music.control);
    if (!workers.startMusicWorker(&platform::makeSystemAudio)) return fail("建立线程错误4！");
    if (!workers.startLoadThread()) return fail("建立线程错误1！");

    platform::DesktopIdleSource session;
    // The channel window and the lock guard are roles of the program beside this tool.
    platform::SystemProcess process(platform::executablePath().parent_path() / "kalimo");
    SaverRuntimeOptions options;
    options.context = &ctx;
    options.holder = &workers.holder;
    options.showSession = &workers.show;
    options.music = music.control;
    options.session = &session;
    options.process = &process;
    if (flash) options.makeControl = webmodule::flashViewFactory();
    options.makeDisplay = &makeWindowDisplay;
    options.armLockGuard = &platform::armLockGuard;
    options.syntheticClick = [&session] { session.x11().click(); };
    options.endShowAfterMs = showSeconds * 1000;
    options.idleTimes = idleTimesFromEnvironment();
    options.showMessage = [](const std::string& text) { std::fprintf(stderr, "kalimo-tool: %s\n", text.c_str()); };
    SaverRuntime runtime(options);
    if (auto* service = session.service()) {
        service->isActive = [&runtime] { return runtime.showRunning(); };
        service->sessionIdleSeconds = [&runtime] { return unsigned(runtime.sessionIdleMs() / 1000); };
        service->lockRequested = [&runtime] { QTimer::singleShot(0, &runtime, [&runtime] { runtime.lockWorkstationNow(); }); };
    }
    runtime.start();

    QTimer stateWriter;
    if (!stateFile.empty()) {
        stateWriter.callOnTimeout([&] {
            const std::string text = runtime.stateText();
            QFile out(QString::fromStdString(stateFile + ".tmp"));
            if (out.open(QIODevice::WriteOnly)) {
                out.write(text.data(), qint64(text.size()));
                out.close();
                std::rename((stateFile + ".tmp").c_str(), stateFile.c_str());
            }
        });
        stateWriter.start(int(std::min<std::int64_t>(500, options.idleTimes.tickMs / 2 + 1)));
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(signalPipe[0], &c, 1) != 1) return;
        if (c == 2) runtime.requestLaunch();
        else QCoreApplication::quit();
    });
    std::fprintf(stderr, "kalimo-tool: idle watch running (%s)\n",
                 session.wayland() ? "Wayland session" : (session.x11().connected() ? "X11" : "no X server"));
    const int status = qt.exec();
    ctx.quitFlag = 1;
    music.control->request(MusicCommand::Stop);
    workers.stop();
    deleteTemporaryFiles(ctx);
    return status;
}

int inhibitCommand(const std::vector<std::string>& args) {
    long long seconds = 0;
    if (args.size() != 1 || !parseInt(args[0], 1, 86400, seconds)) return wrongUse("usage: kalimo-tool idle inhibit SECONDS");
    static int qtArgc = 1;
    static char qtName[] = "kalimo-tool";
    static char* qtArgv[] = {qtName, nullptr};
    QCoreApplication qt(qtArgc, qtArgv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage msg = QDBusMessage::createMethodCall(platform::kScreenSaverName, "/org/freedesktop/ScreenSaver",
                                                      platform::kScreenSaverName, "Inhibit");
    msg << QString("kalimo-tool") << QString("idle inhibit");
    const QDBusMessage reply = bus.call(msg, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return fail("no screensaver service answered: " + reply.errorMessage().toStdString());
    const uint cookie = reply.arguments().at(0).toUInt();
    std::printf("inhibited (cookie %u) for %lld s\n", cookie, seconds);
    std::fflush(stdout);
    QTimer::singleShot(int(seconds * 1000), &qt, [&] {
        QDBusMessage un = QDBusMessage::createMethodCall(platform::kScreenSaverName, "/org/freedesktop/ScreenSaver",
                                                         platform::kScreenSaverName, "UnInhibit");
        un << cookie;
        bus.call(un, QDBus::Block, 3000);
        QCoreApplication::quit();
    });
    return qt.exec();
}

int lockCommand(const std::vector<std::string>& args) {
    if (!args.empty()) return wrongUse("usage: kalimo-tool idle lock");
    AppContext& ctx = app();
    setUpContext(ctx);
    static int qtArgc = 1;
    static char qtName[] = "kalimo-tool";
    static char* qtArgv[] = {qtName, nullptr};
    QCoreApplication qt(qtArgc, qtArgv);
    const auto session = platform::makeLockSession();
    const LockResult r = lockWorkstation(*session, ctx.configFile);
    if (!r.locked) {
        std::fprintf(stderr, "kalimo-tool: %s\n", kLockFailedMessage);
        return 1;
    }
    std::printf("locked with %s\n", r.method.c_str());
    return 0;
}

int idleCommand(const std::vector<std::string>& args) {
    if (args.empty()) return wrongUse("usage: kalimo-tool idle watch|inhibit|lock ...");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "watch") return watchCommand(rest);
    if (args[0] == "inhibit") return inhibitCommand(rest);
    if (args[0] == "lock") return lockCommand(rest);
    return wrongUse("usage: kalimo-tool idle watch|inhibit|lock ...");
}

}  // namespace

KALIMO_TOOL_COMMAND("idle",
                    "idle watch [--state-file FILE] [--show-seconds S] [--plain] | idle inhibit SECONDS | idle lock  -- "
                    "watch: the main role's idle watch and screensaver launch alone (W_TIME, PASSWORD, LOCK_COMMAND of "
                    "the configuration; SIGUSR1 launches at once, as \"预览屏保\"; --state-file is rewritten every "
                    "0.5 s with the idle state; --show-seconds ends each show after S s); inhibit: holds an idle "
                    "inhibit on org.freedesktop.ScreenSaver for S s; lock: runs the lock chain",
                    idleCommand);

}  // namespace kalimo::tool
