#include "platform/web/WebModule.h"

#include "platform/ExecutablePath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

// QtGui's context that every GL context of the application shares with: QGuiApplication makes it
// when Qt::AA_ShareOpenGLContexts is set before it, and Qt's own modules (the web engine among
// them) make it the same way when they come first. Exported by QtGui for them.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace kalimo::web {
namespace fs = std::filesystem;

namespace {

QOpenGLContext* ownShareContext = nullptr;
// Set by prepareWebEngineEnvironment when it switched the sandbox off.
bool sandboxSwitchedOff = false;

bool sandboxOff() {
    const char* off = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (off && *off && std::string_view(off) != "0") return true;
    const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    return flags && std::string_view(flags).find("--no-sandbox") != std::string_view::npos;
}

// The engine's helper program, where the engine looks for it.
bool helperProgramPresent() {
    if (const char* env = std::getenv("QTWEBENGINEPROCESS_PATH"); env && *env) return ::access(env, X_OK) == 0;
    const std::string name = "QtWebEngineProcess";
    const fs::path libexec = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath).toStdString();
    for (const fs::path& dir : {libexec, platform::executablePath().parent_path()})
        if (!dir.empty() && ::access((dir / name).c_str(), X_OK) == 0) return true;
    return false;
}

// What prepareWebEngineBeforeApplication would have had the application do, at the first use of
// the web engine instead: a GL context made at the start costs every process its OpenGL drivers
// (tens of megabytes and a tenth of a second) whether or not a web view ever appears. No other GL
// context exists before the web engine's first view, so sharing with a later one is the same.
// False when the attribute came too late and no context could be made for it: the web engine would
// then ask the missing context for its format and crash (seen on the offscreen platform, which has
// no OpenGL).
bool shareGlContextsNow() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    if (qt_gl_global_share_context()) return true;
    // Set before the application: Qt made (or did without) the context itself.
    if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) return true;
    // The backing stores of the windows share with the context only under this attribute. Qt warns
    // that it belongs before the application, which is true of the context it would make then;
    // the context is made here instead.
    QLoggingCategory* log = QLoggingCategory::defaultCategory();
    const bool warnings = log->isWarningEnabled();
    log->setEnabled(QtWarningMsg, false);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    log->setEnabled(QtWarningMsg, warnings);
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        delete context;
        // No OpenGL: on a display the web engine draws in software; offscreen it cannot start.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
            return false;
        }
        return true;
    }
    ownShareContext = context;
    qt_gl_set_global_share_context(context);
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete std::exchange(ownShareContext, nullptr);
    });
    return true;
}

bool isFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

struct Module {
    void* handle = nullptr;
    std::string error;
};

const Module& module() {
    static Module m;
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::string problem = webEngineProblem(); !problem.empty()) {
            m.error = std::move(problem);
            return;
        }
        if (sandboxSwitchedOff) {
            const std::string program = platform::executablePath().filename().string();
            std::fprintf(stderr, "%s: running as root: the web engine runs without its sandbox\n",
                         program.empty() ? "kalimo" : program.c_str());
        }
        const fs::path file = webModulePath();
        if (file.empty()) {
            m.error = "the web module libkalimo_web.so is not installed";
            return;
        }
        if (!shareGlContextsNow()) {
            m.error = "no OpenGL for the web engine on this platform";
            return;
        }
        // Kept for the life of the process: the web engine cannot be unloaded.
        m.handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!m.handle) {
            const char* why = ::dlerror();
            m.error = why ? why : ("cannot load " + file.string());
        }
    });
    return m;
}

}  // namespace

static fs::path userRuffleDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome && fs::path(dataHome).is_absolute()) return fs::path(dataHome) / "kalimo" / "ruffle";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "share" / "kalimo" / "ruffle";
}

fs::path findRuffleDirectory() {
    fs::path dir;
    if (const char* env = std::getenv("KALIMO_RUFFLE_DIR"); env && *env) {
        dir = env;
    } else {
        const fs::path appDir = platform::executablePath().parent_path();
        dir = appDir / "ruffle";
        // An installed copy keeps it with its shared material.
        if (!isFile(dir / "ruffle.js")) dir = appDir.parent_path() / "share" / "kalimo" / "ruffle";
        if (!isFile(dir / "ruffle.js")) dir = userRuffleDirectory();
    }
    return isFile(dir / "ruffle.js") ? dir : fs::path();
}

void prepareWebEngineEnvironment() {
    if (::geteuid() != 0 || sandboxOff()) return;
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    sandboxSwitchedOff = true;
}

std::string webEngineProblem() {
    if (::geteuid() == 0 && !sandboxOff()) return "the web engine cannot run as root with its sandbox on";
    if (!helperProgramPresent()) return "the web engine's helper program QtWebEngineProcess is not installed";
    return {};
}

std::string missingFlashPlayerAdvice() {
    // A build folder has the CMake cache above the programs' folder.
    const fs::path appDir = platform::executablePath().parent_path();
    if (isFile(appDir.parent_path() / "CMakeCache.txt") || isFile(appDir / "CMakeCache.txt"))
        return "未找到Flash播放器Ruffle。请在源代码目录中运行 scripts/install-ruffle " + appDir.parent_path().string() +
               "（需要npm和网络），然后重新打开本程序。";
    return "未找到Flash播放器Ruffle。请安装带有Ruffle的kalimo软件包，或把Ruffle网页版（npm软件包 @ruffle-rs/ruffle "
           "0.6.0 中的 ruffle.js 和 .wasm 文件）放进 " + userRuffleDirectory().string() + "，然后重新打开本程序。";
}

void prepareWebEngineBeforeApplication() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

fs::path webModulePath() {
    if (const char* env = std::getenv("KALIMO_WEB_MODULE"); env && *env) return isFile(env) ? fs::path(env) : fs::path();
    const fs::path appDir = platform::executablePath().parent_path();
    for (const fs::path& file : {appDir / "libkalimo_web.so", appDir.parent_path() / "lib" / "kalimo" / "libkalimo_web.so"})
        if (isFile(file)) return file;
    return {};
}

void* webModuleSymbol(const char* name, std::string* error) {
    const Module& m = module();
    if (!m.handle) {
        if (error) *error = m.error;
        return nullptr;
    }
    void* symbol = ::dlsym(m.handle, name);
    if (!symbol && error) *error = std::string("the web module lacks ") + name;
    return symbol;
}

}  // namespace kalimo::web
