#pragma once
// The screensaver settings page without its widgets: the settings it loads, corrects and saves,
// the type buttons and what each shows, the file list of the current type, the playlist with its
// editing and move rules, the small player and the 500 ms housekeeping timer. The page widget
// forwards every event here and paints the state it finds; tests drive the same rules without a
// display. Other parts (the idle watch and launch) call saveAndValidate() and the file list.

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "saver/SaverLaunch.h"
#include "saver/DisplayModes.h"
#include "saver/MusicControl.h"
#include "saver/PlaylistFile.h"
#include "saver/SongTag.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kalimo {

inline constexpr char kSaverPageTitle[] = "屏保设置";
inline constexpr char kNoFileItem[] = "无";
inline constexpr char kRandomFileItem[] = "随机";
inline constexpr char kMessageCaption[] = "提示";
inline constexpr char kNoMp3Text[] = "系统音频设备不支持MCI播放MP3!";
inline constexpr char kNoFlashText[] = "预览失败!\n\n请先下载安装Flash播放器!";
inline constexpr char kChooseFileText[] = "请选择屏幕保护文件!";
inline constexpr char kFileMissingText[] = "请确认选择的屏保文件位置是否正确!";
inline constexpr char kFolderDialogTitle[] = "请选择音乐文件所在目录!";
inline constexpr char kUnstorablePathText[] = "文件路径中含有“,”或“*”，无法加入播放列表!";
// "添加目录" left out files whose path holds ',' or '*': how many.
std::string skippedPathsText(int count);

inline constexpr int kPageTimerMs = 500;
inline constexpr int kSaveEveryMs = 30000;
// A save that failed (a full disk) is tried again this soon.
inline constexpr int kSaveRetryMs = 5000;
// A failed save, said once until a save works again; and at Exit, where there is no later.
inline constexpr char kSaveFailedText[] = "屏保设置保存失败！\n\n%s\n\n请检查磁盘空间，程序会自动重试。";
inline constexpr char kSaveFailedAtExitText[] = "屏保设置保存失败，这次的更改没有保存！\n\n%s";
// How long a preview waits for the Flash probe before it gives up on Flash.
inline constexpr int kFlashProbeWaitMs = 15000;

// The fixed lists of the drop lists.
const std::vector<std::string>& waitTimeItems();     // "1" … "360" minutes
const std::vector<std::string>& photoTimeItems();    // "1" … "15" seconds
const std::vector<std::string>& screenEffectItems(); // "无", "随机", "雪花" … "热带鱼"
const std::vector<std::string>& screenChoiceItems(); // "所有显示器", "主显示器": ALL_SCREENS on, off

// --- Resolution list ---

// Items of the resolution list: the wide modes "1366 x 768 (宽屏16:9)" and "1280 x 800 (宽屏16:10)"
// when the display offers them among its landscape modes 1024 … 1440 wide, else "1024 x 768".
std::vector<std::string> resolutionItems(const std::vector<ScreenMode>& modes);

struct OutputChoice {
    int sizeIndex = 0;  // AppContext's screen size: 0 for 1024 x 768, 1 for 1366 x 768, 2 for 1280 x 800
    int width = 1024, height = 768;
};
// The show's output for a resolution item; never 0 x 0 (anything unknown is 1024 x 768).
OutputChoice outputChoiceFor(const std::string& item);

// --- Settings ---

// The values of the page's controls, as loaded from and saved to section "CONFIG".
struct SaverPageSettings {
    int type = kSaverAlbum;        // LAST_TYPE
    int waitIndex = 3;             // W_TIME
    bool quietFullScreen = true;   // QUIET_FULLSCREEN
    bool allScreens = true;        // ALL_SCREENS: "所有显示器", else "主显示器"
    bool music = false;            // MUSIC
    bool password = false;         // PASSWORD
    bool exitMusicClose = false;   // EXIT_MUSIC_CLOSE
    bool alphaEffect = false;      // ALPHA_EFFECT
    bool albumMusic = true;        // ALBUM_MUSIC
    bool flashScale = false;       // FLASH_PLAY_SCALE
    int effectIndex = 0;           // SCREEN_EFFECT
    int photoTimeIndex = 3;        // P_TIME
    bool photoRandom = false;      // PHOTO_RAND ("随机" pressed)
    int screenSizeIndex = 0;       // SCREEN_SIZE: the resolution list's index
    bool musicRandom = false;      // MUSIC_RAND
    int volume = 0;                // VOLUME, 0 … 100
    std::string lastAlbum;         // LAST_SEL_1
    std::string lastFlash;         // LAST_SEL_2
    bool testFunctions = false;    // TEST_FUNCTION_FLAG
    bool operator==(const SaverPageSettings&) const = default;
};

// Every key read and corrected; an index outside its list reads as the list's default.
SaverPageSettings loadSaverPageSettings(const Settings& settings, int resolutionCount);
// The keys the page saves, in one locked write. False when the file could not be written.
ConfigWrite saveSaverPageSettings(ConfigStore& store, const SaverPageSettings& values);

// --- File list of the current type ---

struct SaverFile {
    std::string name;   // without its 4-character extension
    std::string time;   // last write, "%Y-%m-%d %H:%M:%S"
};
// The files of `dir` with extension `ext` (".sc_" or ".swf", compared lower-cased), oldest first,
// files of the same time by name. A time that cannot be read counts as "2000-01-01 00:00:00".
std::vector<SaverFile> scanSaverFiles(const std::filesystem::path& dir, const std::string& ext);
// "无", then "随机" when there is a file, then the names.
std::vector<std::string> fileListItems(const std::vector<SaverFile>& files);
// The item a saved choice selects: "无" for an empty value, "无" or a list without files;
// "随机" for "随机" or a name no longer there.
int fileListSelection(const std::vector<std::string>& items, const std::string& saved);

// Which controls each type shows.
struct TypeControls {
    bool fileList = false;     // "屏保文件:" with its list and "浏览"
    bool albumOptions = false; // effect, photo time, photo order, screens, "3D图形硬件加速", "优先播放相册音乐"
    bool flashScale = false;   // "全屏显示:" with its check box
    bool enableMusicBoxes = false;  // "启用" and "屏保退出时停止播放音乐" enabled by the type change
};
TypeControls controlsForType(int type);

// --- Playlist ---

// One row of the song list: its six columns (column 4 is always empty).
struct SongRow {
    std::string number;    // "%4d"
    std::string song;      // "artist - title" or the title
    std::string duration;  // padded to 5 characters; empty while unmeasured
    std::string flag;      // "0", "1" or "2"
    std::string path;
    bool operator==(const SongRow&) const = default;
};

// Song names from ID3 tags, read once per file (and again only when the file changed).
class SongNameCache {
public:
    std::string nameFor(const std::string& path);
    std::size_t reads() const { return reads_; }

private:
    struct Entry {
        std::string name;
        std::uintmax_t size = 0;
        std::int64_t mtime = 0;
    };
    std::map<std::string, Entry> entries_;
    std::size_t reads_ = 0;
};

std::string padLeft(const std::string& text, std::size_t width);
// Rows of the list for the records of the playlist file: records whose file is missing are left out.
std::vector<SongRow> rowsForRecords(const std::vector<PlaylistRecord>& records, SongNameCache& names);
// Records to save for the rows: blanks out of the duration, no duration means "0", a flag other
// than "0" or "1" means "2"; rows without a path are left out.
std::vector<PlaylistRecord> recordsForRows(const std::vector<SongRow>& rows);
// Duration and flag of every row from the record of the same path. True when a row changed.
bool updateRowsFromRecords(std::vector<SongRow>& rows, const std::vector<PlaylistRecord>& records);
// Paths of rows flagged "1" whose file exists, in row order.
std::vector<std::string> playableRows(const std::vector<SongRow>& rows);

// The playlist file's one read-modify-write lock (the configuration store's file lock on it):
// the page and the task worker each rewrite the file under it.
void withPlaylistLock(const std::filesystem::path& playlistFile, const std::function<void()>& work);
// Saves the rows, keeping a check result the task worker wrote since the page last read the file
// (a row that is still unmeasured takes the file's duration and flag for its path).
bool savePlaylistRows(const PlaylistFile& file, const std::vector<SongRow>& rows);

enum class Move { Top, Up, Down, Bottom };
// Moves the song of `row` (its columns 1-5; the numbers stay). The row it lands on, or -1 when it
// cannot move that way.
int moveRow(std::vector<SongRow>& rows, int row, Move move);

// --- The page ---

struct PageMessage {
    std::string text;      // empty: nothing to say
    bool warning = false;  // warning icon, else information
};

// Start: the settings are saved and the show may begin (the web channel always gets here).
enum class PreviewStep { Start, Message, WaitForFlash };
struct PreviewResult {
    PreviewStep step = PreviewStep::Message;
    PageMessage message;
    int type = kSaverAlbum;
    std::filesystem::path file;  // the album or movie to show
    OutputChoice output;
};

// The test keys of TEST_FUNCTION_FLAG.
enum class TestAction { None, WebApps, WebInfo, ToolWindow, CloseAudio, RestartMusic };

struct SaverPageSetup {
    std::filesystem::path configFile;    // "cfty.xl"
    std::filesystem::path playlistFile;  // "msc.xl"
    std::filesystem::path albumDir;      // "Data/屏保相册"
    std::filesystem::path flashDir;      // "Data/动画"
    std::shared_ptr<MusicControl> music;
    AppContext* context = nullptr;       // when set, saving fills its output size
    Clock* clock = nullptr;              // steadyClock() when null
    std::vector<ScreenMode> modes;       // the display's modes
    bool hiddenButtons = false;          // the web-channel type button shows
    std::function<std::uint32_t()> random;  // rand(); a seeded generator when empty
    std::function<void()> watchdog;      // replaces a hung music worker (every 500 ms)
    // Set while a show runs: the page's timer stops itself then.
    std::function<bool()> saverRunning;
};

// The setup of the program's page: the context's files and folders, its music control block and
// hidden-button flag. Display modes, the watchdog and the show flag are for the caller to add.
SaverPageSetup saverPageSetupFor(AppContext& context, std::shared_ptr<MusicControl> music);

class SaverPageModel {
public:
    explicit SaverPageModel(SaverPageSetup setup);

    // Opening the page: the lists, the settings, the playlist (and a check pass), the type. Call it
    // once before the page widget is made.
    void open();

    // --- State for painting ---
    const SaverPageSettings& values() const { return values_; }
    SaverPageSettings& values() { return values_; }  // the widget writes plain control changes here
    int type() const { return values_.type; }
    TypeControls typeControls() const { return controlsForType(values_.type); }
    const std::vector<std::string>& resolutions() const { return resolutions_; }
    const std::vector<std::string>& fileItems() const { return fileItems_; }
    int fileIndex() const { return fileIndex_; }
    bool channelButtonShown() const { return setup_.hiddenButtons; }
    // The parameter page of the update check shows or hides the web-channel button.
    void setChannelButtonShown(bool shown) {
        setup_.hiddenButtons = shown;
        dirty_ = true;
    }
    // "优先播放相册音乐" and "屏保退出时停止播放音乐" enabled; "启用" (music) enabled.
    bool albumMusicEnabled() const { return albumMusicEnabled_; }
    bool exitMusicEnabled() const { return exitMusicEnabled_; }
    bool musicBoxEnabled() const { return musicBoxEnabled_; }
    const std::vector<SongRow>& rows() const { return rows_; }
    const std::vector<int>& selection() const { return selection_; }
    void setSelection(std::vector<int> rows);
    std::string songLabel() const { return songLabel_; }
    std::string positionLabel() const { return positionLabel_; }
    std::string lengthLabel() const { return lengthLabel_; }
    int progressMax() const { return progressMax_; }
    int progressValue() const { return progressValue_; }
    std::string playButtonText() const { return playButton_; }
    // The row the list should scroll to and focus once (-1: none); reading it clears it.
    int takeRowToShow();
    // Changed since the widget last painted; reading clears it.
    bool takeDirty();
    SongNameCache& names() { return names_; }

    // --- Settings and file list ---
    bool pressType(int type);             // false when it was already pressed
    void chooseFile(int index);           // saves the choice at once
    void refillFileList();
    // "浏览" chose `file`: taken when it lies in the type's folder.
    void browseChosen(const std::filesystem::path& file);
    std::filesystem::path typeFolder() const;
    // Saves every setting, then tells whether the chosen file exists (web channel: always).
    // `chosen` receives the file (a random one for "随机").
    bool saveAndValidate(std::filesystem::path* chosen = nullptr);
    // Saves every setting now (the main window hides); false when the write failed, which the
    // page then says once (takeSaveNotice) and the timer tries again every kSaveRetryMs.
    bool saveSettings();
    // Exit: saves once more; the message to show when that failed too (the change is lost then).
    PageMessage saveAtExit();
    // A failed save not yet told to the user: the message, once; empty otherwise.
    PageMessage takeSaveNotice();
    bool saveFailing() const { return !saveProblem_.empty(); }
    OutputChoice output() const;
    // "预 览".
    PreviewResult preview();
    void setFlashState(FlashState state) { flash_ = state; }
    // Said below the "no Flash player" message: what to install (empty: nothing more).
    void setFlashAdvice(std::string advice) { flashAdvice_ = std::move(advice); }
    FlashState flashState() const { return flash_; }

    // --- Playlist ---
    void loadPlaylist();
    PageMessage addFile(const std::filesystem::path& file);
    PageMessage addFolder(const std::filesystem::path& folder);
    // "添加文件" / "添加目录" before their dialogs: the refusal when MP3 cannot play.
    PageMessage canAddSongs() const;
    void deleteSelected();
    void deleteAll();
    void move(Move move);

    // --- Player ---
    PageMessage playPause();
    void stop();
    void previous();
    void next();
    void activateRow(int row);            // double-click
    // A click at x on the progress slider spanning [left, right] (already narrowed by 3 pixels).
    void seekClick(int x, int left, int right);

    // --- Timer and keys ---
    // One 500 ms tick. False when the timer should stop (a show started).
    bool tick();
    // A key the page did not swallow: the test action it asks for.
    TestAction testKey(char key) const;

private:
    std::uint32_t randomNumber();
    bool saveSettingsOnly();
    void setPlayable();
    void savePlaylist();
    void applyFileUpdate();
    void requestCheck();
    bool rowPlayable(int row) const;
    int rowOfSong(const std::string& path) const;
    void setLabel(std::string& label, std::string text);

    SaverPageSetup setup_;
    Clock& clock_;
    Settings settings_;
    PlaylistFile playlist_;
    MusicControl& music_;
    SaverPageSettings values_;
    std::vector<std::string> resolutions_;
    std::vector<std::string> fileItems_{kNoFileItem};
    int fileIndex_ = 0;
    std::vector<SongRow> rows_;
    std::vector<int> selection_;
    SongNameCache names_;
    bool albumMusicEnabled_ = true, exitMusicEnabled_ = true, musicBoxEnabled_ = true;
    std::string songLabel_, positionLabel_ = "0:00", lengthLabel_ = "/ 0:00";
    int progressMax_ = 0, progressValue_ = 0;
    std::string playButton_ = ">";
    int rowToShow_ = -1;
    bool dirty_ = true;
    std::int64_t nextSaveMs_ = 0;
    std::string saveProblem_;   // why the last save failed; empty after a good one
    bool saveProblemTold_ = false;
    FlashState flash_ = FlashState::Unknown;
    std::string flashAdvice_;
    std::uint32_t seed_ = 1;
};

}  // namespace kalimo
