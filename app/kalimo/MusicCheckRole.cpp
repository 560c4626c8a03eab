// The MP3 check process: one check thread and the (headless) check window, answering through the
// exchange file of the program directory.
#include "Roles.h"

#include "platform/audio/SdlMpg123Audio.h"
#include "saver/SongCheck.h"

namespace kalimo {

int runMusicCheckRole(AppContext& ctx, const std::string& mp3Path, int checkNumber) {
    return runMusicCheckRole(ctx.programDir, mp3Path, checkNumber, &platform::makeSystemAudio);
}

}  // namespace kalimo
