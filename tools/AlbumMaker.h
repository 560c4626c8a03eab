#pragma once
// The rules of the album maker "制作相册屏保" and the network album maker "制作网络相册": the
// proposed album name, the checks of a typed name, the song check through the check process, and
// the make steps in the order the user meets their messages. No widgets: the dialogs and
// kalimo-tool call the same code.

#include "core/Clock.h"
#include "core/Process.h"
#include "formats/AlbumWriter.h"
#include "formats/PhotoCropTable.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kalimo {

inline constexpr const char* kMsgAlbumNameMissing = "请输入保存的文件名称!";
inline constexpr const char* kMsgAlbumNameBad = "文件名称不能包含 / 等字符, 也不能是 . 或 .. , 请重新输入!";
inline constexpr const char* kMsgAlbumNameLong = "文件名称太长, 请重新输入!";
inline constexpr const char* kMsgAlbumExists = "相册文件已经存在，是否覆盖文件?";
inline constexpr const char* kMsgSongBad = "该MP3文件格式错误，请选择其它歌曲！";
inline constexpr const char* kAlbumExtension = ".sc_";
inline constexpr const char* kNetworkAlbumExtension = ".nsc_";
inline constexpr const char* kNetworkAlbumFolder = "NP";

// The album name proposed for a chosen template: its file name without the four-character
// extension; when `albumDir` already holds "<name>.sc_", "<name>_N" with the smallest N from 1
// that is free.
std::string proposeAlbumName(const std::filesystem::path& albumDir, const std::filesystem::path& templateFile);

// Empty when `name` may be used as an album name with `extension`; else the message to show. A
// name must stay one plain file name inside the album folder.
std::string checkAlbumName(std::string_view name, std::string_view extension = kAlbumExtension);

// The song check of the album maker: the check process of our own executable tries the song and
// answers in "TmpCheck1.tmp" of the program folder ("1" while it tries, then "2" good or "3"
// bad); the dialog polls the answer every 10 ms.
class AlbumSongCheck {
public:
    enum State { None = 0, Checking = 1, Good = 2, Bad = 3 };
    // How long the make waits for the answer once the check process tries the song, and how long
    // it waits for the process to come up at all (a loaded machine starts it slowly).
    static constexpr int kWaitMs = 3499;
    static constexpr int kStartWaitMs = 10000;

    AlbumSongCheck(std::filesystem::path programDir, Process& process, Clock& clock);
    // A check still running is abandoned: its process is ended and its file removed.
    ~AlbumSongCheck();
    AlbumSongCheck(const AlbumSongCheck&) = delete;
    AlbumSongCheck& operator=(const AlbumSongCheck&) = delete;

    // Starts checking `song`; a check already running is abandoned.
    void start(const std::filesystem::path& song);
    // Looks at the answer once; true when the state changed. "1" is no answer: the check process
    // is up and trying the song.
    bool poll();
    // The make step: waits (polling every 10 ms) for the answer, at most kWaitMs after the check
    // process began to try the song (kStartWaitMs after the start while it has not). A process
    // that could not be started is not waited for.
    void waitForAnswer();
    // Forgets the check; one still running is abandoned.
    void reset();

    State state() const { return state_; }
    std::int64_t startedMs() const { return startedMs_; }
    // When the check process began to try the song; -1 while it has not said so.
    std::int64_t tryingSinceMs() const { return tryingSinceMs_; }
    std::filesystem::path checkFile() const;

private:
    void abandon();

    std::filesystem::path programDir_;
    Process& process_;
    Clock& clock_;
    State state_ = None;
    std::int64_t startedMs_ = 0;
    std::int64_t tryingSinceMs_ = -1;
    std::optional<long> pid_;  // the check process of the running check
};

// Which field a failed step moves the focus to.
enum class MakerField { None, Template, PhotoDir, Music, Name, Captions };

struct AlbumMakerInput {
    std::filesystem::path templateFile;
    std::filesystem::path photoDir;
    std::filesystem::path musicFile;    // empty: none
    std::string name;                   // album name without extension
    std::filesystem::path captionFile;  // empty: none
    // "按文件名" / "按拍摄时间": the photo directory's table is put in this order before the
    // photos are collected (its crops kept); none: the order the table has.
    std::optional<PhotoOrder> order;
};

inline constexpr const char* kOrderByName = "按文件名";
inline constexpr const char* kOrderByDate = "按拍摄时间";

struct AlbumMakerOutcome {
    bool ok = false;
    bool cancelled = false;            // the overwrite question was answered No
    std::string message;               // to show (success or failure); empty when cancelled
    MakerField focus = MakerField::None;
    std::filesystem::path albumFile;
    AlbumMakeResult make;              // the writer's result, when it ran
};

// Answers "相册文件已经存在，是否覆盖文件?"; true = overwrite.
using OverwriteQuestion = std::function<bool(const std::string& question)>;

// The photo directory's table in `order` (rebuilt, crops kept) unless it is in that order
// already; the rebuild's result.
RebuildResult orderPhotoTable(const std::filesystem::path& photoDir, PhotoOrder order);

// The album maker's make: the steps in order (album folder, template, photo folder, photos, name,
// overwrite question, song, song check, then the writer). `songCheck` may be null (no check).
AlbumMakerOutcome makeAlbumSteps(const AlbumMakerInput& input, const std::filesystem::path& albumDir,
                                 AlbumSongCheck* songCheck, const OverwriteQuestion& askOverwrite);

// The network album maker's make into `<programDir>/NP/<name>.nsc_`.
AlbumMakerOutcome makeNetworkAlbumSteps(const AlbumMakerInput& input, const std::filesystem::path& programDir,
                                        const OverwriteQuestion& askOverwrite);

// Qt file-dialog filters for the design's filter strings. Qt's own (non-native) dialogs match
// the patterns in any letter case, so "LOVE.EF_" is offered too.
inline constexpr const char* kTemplateFilter = "所有 (*.sc_ *.ef_);;相册 (*.sc_);;相册模板 (*.ef_)";
inline constexpr const char* kMp3Filter = "*.mp3 (*.mp3)";
inline constexpr const char* kNetworkTemplateFilter = "*.nef_ (*.nef_)";
inline constexpr const char* kNetworkMusicFilter = "音乐文件(*.mp3 *.wav) (*.mp3 *.wav)";
inline constexpr const char* kIniFilter = "*.ini (*.ini)";

}  // namespace kalimo
