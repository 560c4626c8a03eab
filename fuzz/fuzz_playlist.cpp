// Playlist files ("msc.xl") from a damaged disk or another program: unscrambled, decoded, split
// into records and saved again as the settings page saves them. What was read is written and read
// again unchanged.
#include "saver/PlaylistFile.h"
#include "saver/SaverPageModel.h"

#include "core/TextCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view stored(reinterpret_cast<const char*>(data), size);
    const std::string text = kalimo::gbToUtf8(kalimo::unscramblePlaylistBytes(stored));
    const auto records = kalimo::parsePlaylistText(text);

    std::string written;
    for (const auto& r : records) {
        if (!kalimo::isStorableRecord(r)) std::abort();  // a record read can always be written back
        written += kalimo::formatPlaylistRecord(r);
    }
    if (kalimo::parsePlaylistText(written) != records) std::abort();

    // The page's save of the same list (the file checks of its rows aside, which need real songs).
    std::vector<kalimo::SongRow> rows;
    for (const auto& r : records) rows.push_back({"", "", r.duration, r.flag, r.path});
    for (const auto& r : kalimo::recordsForRows(rows))
        if (!kalimo::isStorableRecord(r)) std::abort();
    return 0;
}
