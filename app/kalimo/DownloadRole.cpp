// The download manager role (placeholder until it is built: ends at once with status 0).
#include "Roles.h"

namespace kalimo {

int runDownloadRole(AppContext&) { return 0; }

}  // namespace kalimo
