#include "tools/AlbumMaker.h"

#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "formats/PhotoCropTable.h"
#include "saver/SongCheck.h"

#include <climits>
#include <system_error>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

constexpr int kSongCheckNumber = 1;          // "TmpCheck1.tmp": album songs
constexpr int kSongCheckPollMs = 10;
constexpr int kSongCheckTrying = 1;          // the check process is up and trying the song
// The check process ends itself 3 s after it starts trying; one still there long after is ended.
constexpr int kSongCheckGraceMs = 8000 + AlbumSongCheck::kStartWaitMs;

AlbumMakerOutcome failed(std::string message, MakerField focus = MakerField::None) {
    AlbumMakerOutcome out;
    out.message = std::move(message);
    out.focus = focus;
    return out;
}

bool pathTaken(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

std::string proposeAlbumName(const fs::path& albumDir, const fs::path& templateFile) {
    std::string name = templateFile.filename().string();
    // The design drops the last four characters: ".ef_" and ".sc_" alike.
    name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
    if (name.empty() || !pathTaken(albumDir / (name + kAlbumExtension))) return name;
    for (int n = 1; n < INT_MAX; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!pathTaken(albumDir / (candidate + kAlbumExtension))) return candidate;
    }
    return name;
}

std::string checkAlbumName(std::string_view name, std::string_view extension) {
    if (name.empty()) return kMsgAlbumNameMissing;
    if (name == "." || name == "..") return kMsgAlbumNameBad;
    for (char c : name)
        if (c == '/' || c == '\0') return kMsgAlbumNameBad;
    // The longest file name the file systems take, in bytes, with the extension.
    if (name.size() + extension.size() > 255) return kMsgAlbumNameLong;
    return {};
}

AlbumSongCheck::AlbumSongCheck(fs::path programDir, Process& process, Clock& clock)
    : programDir_(std::move(programDir)), process_(process), clock_(clock) {}

AlbumSongCheck::~AlbumSongCheck() { abandon(); }

fs::path AlbumSongCheck::checkFile() const { return checkFileFor(programDir_, kSongCheckNumber); }

void AlbumSongCheck::abandon() {
    if (state_ != Checking) return;
    // Its late answer would be taken for the next song's, or stay behind in the program folder.
    if (pid_) process_.endAfter(*pid_, 0);
    pid_.reset();
    removeQuietly(checkFile());
    state_ = None;
}

void AlbumSongCheck::reset() {
    abandon();
    state_ = None;
}

void AlbumSongCheck::start(const fs::path& song) {
    abandon();
    const fs::path file = checkFile();
    removeQuietly(file);
    ConfigStore(file).writeString(kCheckSection, kCheckKey, "0");
    state_ = Checking;
    startedMs_ = clock_.nowMs();
    tryingSinceMs_ = -1;
    // A process that cannot start leaves the state at "checking": the make goes on without
    // waiting, as after a check that never answers.
    pid_ = process_.startSelf(musicCheckArgument(song.string(), kSongCheckNumber));
    if (pid_) process_.endAfter(*pid_, kSongCheckGraceMs);
}

bool AlbumSongCheck::poll() {
    if (state_ != Checking) return false;
    const fs::path file = checkFile();
    const int flag = ConfigStore(file).readInt(kCheckSection, kCheckKey, 0);
    if (flag == 0) return false;
    if (flag == kSongCheckTrying) {
        if (tryingSinceMs_ < 0) tryingSinceMs_ = clock_.nowMs();
        return false;
    }
    removeQuietly(file);
    pid_.reset();
    state_ = flag == 2 ? Good : Bad;
    return true;
}

void AlbumSongCheck::waitForAnswer() {
    if (!pid_) return;
    while (state_ == Checking) {
        if (poll()) break;
        const bool trying = tryingSinceMs_ >= 0;
        if (clock_.nowMs() - (trying ? tryingSinceMs_ : startedMs_) > (trying ? kWaitMs : kStartWaitMs)) break;
        clock_.sleepMs(kSongCheckPollMs);
    }
}

RebuildResult orderPhotoTable(const fs::path& photoDir, PhotoOrder order) {
    const fs::path tableFile = photoDir / kCropTableFile;
    std::error_code ec;
    // No table yet: nothing to order (the make then says the folder has no photos).
    if (!fs::exists(tableFile, ec)) return RebuildResult{true, 0, {}};
    const PhotoCropTable table = PhotoCropTable::load(tableFile);
    if (table.order == order) return RebuildResult{true, table.count, {}};
    return rebuildCropTable(photoDir, order);
}

AlbumMakerOutcome makeAlbumSteps(const AlbumMakerInput& input, const fs::path& albumDir, AlbumSongCheck* songCheck,
                                 const OverwriteQuestion& askOverwrite) {
    std::error_code ec;
    fs::create_directories(albumDir, ec);
    if (input.templateFile.empty() || !fs::is_regular_file(input.templateFile, ec))
        return failed("请选择相册模板文件！", MakerField::Template);
    if (input.photoDir.empty()) return failed("请选择相片目录！", MakerField::PhotoDir);
    if (!fs::is_directory(input.photoDir, ec))
        return failed(input.photoDir.string() + "\r\n目录里没有可用的图片！\r\n\r\n(只支持尺寸1024*768、576*768以上图片！)  ",
                      MakerField::PhotoDir);
    if (input.order) {
        const RebuildResult ordered = orderPhotoTable(input.photoDir, *input.order);
        if (!ordered.ok) return failed("文件保存失败!  " + (input.photoDir / kCropTableFile).string());
    }
    if (PhotoCropTable::load(input.photoDir / kCropTableFile).count <= 0)
        return failed("相片目录可用图片总数为0, 操作失败!");
    if (std::string bad = checkAlbumName(input.name); !bad.empty()) return failed(bad, MakerField::Name);
    const fs::path albumFile = albumDir / (input.name + kAlbumExtension);
    if (pathTaken(albumFile) && !(askOverwrite && askOverwrite(kMsgAlbumExists))) {
        AlbumMakerOutcome out;
        out.cancelled = true;
        return out;
    }
    const bool withMusic = !input.musicFile.empty();
    if (withMusic && !fs::is_regular_file(input.musicFile, ec)) return failed("请选择MP3文件！", MakerField::Music);
    if (withMusic && songCheck) {
        songCheck->waitForAnswer();
        // A song already known to be bad is refused too, not only one whose answer came just now.
        if (songCheck->state() == AlbumSongCheck::Bad) return failed(kMsgSongBad, MakerField::Music);
    }

    AlbumMakeRequest request;
    request.templateFile = input.templateFile;
    request.photoDir = input.photoDir;
    request.musicFile = input.musicFile;
    request.captionFile = input.captionFile;
    request.outputFile = albumFile;
    AlbumMakerOutcome out;
    out.make = makeAlbum(request);
    out.ok = out.make.ok();
    out.message = out.make.message;
    out.albumFile = albumFile;
    if (out.make.error == AlbumMakeError::NoMusic || out.make.error == AlbumMakeError::MusicMissing)
        out.focus = MakerField::Music;
    return out;
}

AlbumMakerOutcome makeNetworkAlbumSteps(const AlbumMakerInput& input, const fs::path& programDir,
                                        const OverwriteQuestion& askOverwrite) {
    std::error_code ec;
    const fs::path folder = programDir / kNetworkAlbumFolder;
    fs::create_directories(folder, ec);
    if (std::string bad = checkAlbumName(input.name, kNetworkAlbumExtension); !bad.empty())
        return failed(bad, MakerField::Name);
    const fs::path albumFile = folder / (input.name + kNetworkAlbumExtension);
    if (pathTaken(albumFile) && !(askOverwrite && askOverwrite(kMsgAlbumExists))) {
        AlbumMakerOutcome out;
        out.cancelled = true;
        return out;
    }
    AlbumMakeRequest request;
    request.templateFile = input.templateFile;
    request.photoDir = input.photoDir;
    request.musicFile = input.musicFile;
    request.outputFile = albumFile;
    AlbumMakerOutcome out;
    out.make = makeNetworkAlbum(request);
    out.ok = out.make.ok();
    out.message = out.make.message;
    out.albumFile = albumFile;
    switch (out.make.error) {
        case AlbumMakeError::NoTemplate: out.focus = MakerField::Template; break;
        case AlbumMakeError::NoPhotoDir: out.focus = MakerField::PhotoDir; break;
        default: break;
    }
    return out;
}

}  // namespace kalimo
