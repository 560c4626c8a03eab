#pragma once
// The web engine, loaded on first use. Every widget that holds a web view lives in the web module
// (libkalimo_web.so), which the programs open only when they are about to show web content: merely
// linking the web engine makes every Qt application of the process create an OpenGL context and
// load the engine's large libraries, which a show or a command without web content never needs.
// This part has no web engine headers; app/ reads the module's table (app/web/WebModule.h).

#include <filesystem>
#include <string>

namespace kalimo::web {

// Folder holding ruffle.js: $KALIMO_RUFFLE_DIR when set, else "ruffle" beside the executable, else
// share/kalimo/ruffle of an installed copy, else the user's own $XDG_DATA_HOME/kalimo/ruffle (default
// ~/.local/share/kalimo/ruffle). Empty when ruffle.js is not there. Needs no application.
std::filesystem::path findRuffleDirectory();

// Call first thing in main(), before any thread starts: the web engine refuses to run as root with
// its sandbox on and ends the whole process when it tries, so as root it is told here to run
// without it (QTWEBENGINE_DISABLE_SANDBOX). Loading the module says so once on stderr.
void prepareWebEngineEnvironment();

// Empty when the web engine can start in this process; else why it cannot, in words: as root with
// its sandbox on, or its helper program QtWebEngineProcess missing. Either would end the process
// at the engine's start instead of failing one view.
std::string webEngineProblem();
inline bool webEngineMayRun() { return webEngineProblem().empty(); }

// What a user without Ruffle is to do, in Chinese, for the way this copy was installed: a copy run
// from its build folder gets it with scripts/install-ruffle; an installed package names the user's
// Ruffle folder.
std::string missingFlashPlayerAdvice();

// Call before the QApplication exists in a process that shows web content from its start: lets the
// web views share the application's GL context. Without it the context is made when the module is
// first opened, which spares a process that may never show web content the GL drivers.
void prepareWebEngineBeforeApplication();

// The module's file: $KALIMO_WEB_MODULE when set, else libkalimo_web.so beside the executable (a
// build tree), else lib/kalimo/libkalimo_web.so of an installed copy.
std::filesystem::path webModulePath();

// Opens the module on the first call (thread-safe) and returns the address of its symbol `name`;
// null when the web engine cannot start (webEngineProblem) or the module or one of its libraries
// cannot be loaded, the reason then in `error`.
void* webModuleSymbol(const char* name, std::string* error = nullptr);

}  // namespace kalimo::web
