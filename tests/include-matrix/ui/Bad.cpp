// A widget file that includes an adapter instead of receiving it.
#include <QLabel>
#include "platform/audio/SdlMpg123Audio.h"
#include "saver/PlayerWindowRun.h"
