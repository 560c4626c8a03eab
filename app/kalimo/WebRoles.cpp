// The web role windows: channel, pop-up and application window (placeholders until they are
// built: each ends at once with status 0).
#include "Roles.h"

namespace kalimo {

int runAppFlatRole(AppContext&, const std::string&) { return 0; }
int runWebInfoRole(AppContext&, const std::string&) { return 0; }
int runAppManageRole(AppContext&, const std::string&) { return 0; }

}  // namespace kalimo
