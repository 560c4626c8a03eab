#pragma once
// The program's icon (windows, tray), drawn once.

#include <QIcon>

namespace kalimo {

QIcon programIcon();

}  // namespace kalimo
