#pragma once
// The close path of a role's only window on a termination signal.

class QWidget;

namespace kalimo::ui {

// Closes `window` when the process gets SIGTERM, SIGINT or SIGHUP, so that its close path runs.
void closeOnTerminationSignals(QWidget* window);

}  // namespace kalimo::ui
