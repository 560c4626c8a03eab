// Placeholder for the main window until it is built: ends at once with status 0.
#include "Roles.h"

namespace kalimo {

int runMainWindow(AppContext&) { return 0; }

}  // namespace kalimo
