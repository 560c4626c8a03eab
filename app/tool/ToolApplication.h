#pragma once
// The one Qt application of a kalimo-tool command, and the program context the roles have.

#include "core/AppContext.h"

#include <QGuiApplication>

#include <memory>

namespace kalimo::tool {

enum class QtKind {
    Gui,            // fonts and pictures only; offscreen unless QT_QPA_PLATFORM says otherwise
    Widgets,        // windows; a web view loads the web engine when it is first made
    WidgetsAndWeb,  // windows that hold the web engine from the start (prepared before the application)
};

// Creates the command's QApplication (or QGuiApplication for Gui); one per process.
std::unique_ptr<QGuiApplication> makeQtApplication(QtKind kind);

// The program's context as the roles set it up: program folder (KALIMO_HOME or the executable's),
// its Data folders created, the executable's path and name.
AppContext& prepareProgramContext();

}  // namespace kalimo::tool
