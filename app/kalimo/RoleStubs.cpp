// Placeholders for the role windows that are not built yet: each ends at once with status 0.
// Replace one by moving its definition next to the window it opens.
#include "Roles.h"

namespace kalimo {

int runMainWindow(AppContext&) { return 0; }
int runDownloadRole(AppContext&) { return 0; }
int runAppFlatRole(AppContext&, const std::string&) { return 0; }
int runWebInfoRole(AppContext&, const std::string&) { return 0; }
int runAppManageRole(AppContext&, const std::string&) { return 0; }

}  // namespace kalimo
