// kalimo-tool playlist: inspect or prepare the playlist file "msc.xl" with the screensaver page's
// own code, so that a script sees what the page shows and writes what the page writes.
#include "ToolCommand.h"
#include "ToolStatus.h"

#include "saver/PlaylistFile.h"
#include "saver/SaverPageModel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace kalimo::tool {
namespace {
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: kalimo-tool playlist show FILE...\n"
    "       kalimo-tool playlist write FILE SONG|SONG,DURATION,FLAG...";

int show(const std::vector<std::string>& files) {
    if (files.empty()) return wrongUse(kUsage);
    int status = 0;
    SongNameCache names;
    for (const auto& name : files) {
        PlaylistFile file(name);
        // A FIFO, a folder, a device or a huge file is no playlist; it is not an empty one either.
        FileReadStatus read;
        const auto text = file.readText(&read);
        if (!text) {
            if (read.problem == FileReadProblem::Missing) std::fprintf(stderr, "kalimo-tool: no such file %s\n", name.c_str());
            else std::fprintf(stderr, "kalimo-tool: %s\n", cannotRead(file.file(), read).c_str());
            status = 1;
            continue;
        }
        const auto records = parsePlaylistText(*text);
        const auto rows = rowsForRecords(records, names);
        if (files.size() > 1) std::printf("%s:\n", name.c_str());
        // The columns of the page's list: number, song, duration, flag, path.
        for (const auto& r : rows)
            std::printf("%s\t%s\t%s\t%s\t%s\n", r.number.c_str(), r.song.c_str(), r.duration.c_str(), r.flag.c_str(),
                        r.path.c_str());
        std::printf("%zu songs, %zu playable", rows.size(), playableRows(rows).size());
        if (records.size() > rows.size()) std::printf(", %zu records of missing files", records.size() - rows.size());
        std::printf("\n");
    }
    return status;
}

bool isDurationText(const std::string& text) {
    if (text.empty() || text == "-:-" || text == "-:- ") return true;
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.size() != colon + 3) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != colon && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

// "SONG,DURATION,FLAG" with a duration as the page writes it and a flag 0, 1 or 2; anything else
// is a song's path (which is then refused when it holds ',' or '*': the record format has no way
// to store them). A file of that name is always a song.
bool looksLikeRecord(const std::string& word) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(word, ec))) return false;
    if (std::count(word.begin(), word.end(), ',') != 2) return false;
    const auto last = word.rfind(',');
    if (last == 0) return false;
    const auto middle = word.rfind(',', last - 1);
    if (middle == std::string::npos) return false;
    const std::string flag = word.substr(last + 1);
    return isDurationText(word.substr(middle + 1, last - middle - 1)) &&
           (flag == kFlagUnchecked || flag == kFlagPlayable || flag == kFlagBroken);
}

int write(const std::vector<std::string>& args) {
    if (args.empty()) return wrongUse(kUsage);
    std::vector<PlaylistRecord> records;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        PlaylistRecord r;
        if (looksLikeRecord(a)) {
            auto parsed = parsePlaylistText(a + "*");
            if (parsed.size() != 1) return wrongUse("not a record: " + a);
            r = parsed.front();
        } else {
            std::error_code ec;
            r = PlaylistRecord{fs::absolute(a, ec).string(), std::string(), std::string(kFlagUnchecked)};
        }
        if (r.path.empty() || !isStorableRecord(r)) return wrongUse("cannot be stored (',' or '*' in it): " + a);
        records.push_back(std::move(r));
    }
    // The page's save: the same normalisation of duration and flag, under the playlist's lock.
    std::vector<SongRow> rows;
    for (const auto& r : records) rows.push_back({"", "", r.duration, r.flag, r.path});
    const PlaylistFile file(args[0]);
    bool ok = false;
    withPlaylistLock(file.file(), [&] { ok = file.write(recordsForRows(rows)); });
    if (!ok) return fail("cannot write " + args[0]);
    std::printf("%zu songs written to %s\n", records.size(), args[0].c_str());
    return 0;
}

int playlistCommand(const std::vector<std::string>& args) {
    if (args.empty()) return wrongUse(kUsage);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "show") return show(rest);
    if (args[0] == "write") return write(rest);
    return wrongUse(kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("playlist",
                    "playlist show FILE... | playlist write FILE SONG|SONG,DURATION,FLAG...  -- print the songs of a "
                    "playlist file (msc.xl) as the screensaver page lists them, or write one",
                    playlistCommand);

}  // namespace kalimo::tool
