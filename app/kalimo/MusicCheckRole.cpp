// Placeholder for the MP3 check process until the check window and its thread exist: ends at
// once with status 0, leaving no check file, which the asking side reads as a failed check.
#include "Roles.h"

namespace kalimo {

int runMusicCheckRole(AppContext&, const std::string&, int) { return 0; }

}  // namespace kalimo
