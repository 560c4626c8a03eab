#pragma once
// Typed access to the keys of section "CONFIG" of "cfty.xl". Every getter reads the file (no
// cache, so other processes' writes are seen at once) and corrects out-of-range values as it
// reads them; a corrected value is never written back by reading. Negative values of ranged keys
// read as the key's default.

#include "core/ConfigStore.h"

#include <ctime>
#include <string>

namespace kalimo {

inline constexpr const char* kConfigSection = "CONFIG";
inline constexpr const char* kDownloadSection = "DownLoad";

// Screensaver types of LAST_TYPE.
enum SaverType : int { kSaverAlbum = 0, kSaverFlash = 1, kSaverChannel = 2 };

// Entries of the scene-effect list ("无", "随机" and fifteen effects).
inline constexpr int kScreenEffectItems = 17;
// Entries of the idle-minute list ("1" … "360") and of the photo-time list ("1" … "15" seconds).
inline constexpr int kWaitTimeItems = 11;
inline constexpr int kPhotoTimeItems = 15;
// Entries of the resolution list when nothing else is known.
inline constexpr int kScreenSizeItems = 4;
// Value of DefaultParam that shows the extra tabs of the main window.
inline constexpr const char* kHiddenButtonsParam = "5164083";

class Settings {
public:
    explicit Settings(std::filesystem::path configFile) : store_(std::move(configFile)) {}
    explicit Settings(ConfigStore store) : store_(std::move(store)) {}
    ConfigStore& store() { return store_; }

    // PHOTO_RAND: album photos in random order (else listed). 0; anything but 0 or 1 reads as 0.
    bool photoRandom() const;
    void setPhotoRandom(bool on);
    // ALBUM_MUSIC: prefer the album's own song to the playlist. 1.
    bool preferAlbumMusic() const;
    void setPreferAlbumMusic(bool on);
    // SCREEN_SIZE: entry of the resolution list. 1; an index outside the list reads as its first
    // entry (a list of one item has no entry 1).
    int screenSizeIndex(int itemCount = kScreenSizeItems) const;
    void setScreenSizeIndex(int index);
    // SCREEN_EFFECT: entry of the scene-effect list. 0; outside the list reads as 0 (the last
    // entry, "热带鱼", is a real choice).
    int screenEffectIndex(int itemCount = kScreenEffectItems) const;
    void setScreenEffectIndex(int index);
    // P_TIME: entry of the photo-time list (index + 1 seconds). 3; outside the list reads as 3, so
    // a photo never gets an empty list entry or zero frames.
    int photoTimeIndex() const;
    void setPhotoTimeIndex(int index);
    // E_TIME: always 3, whatever the file holds; never written.
    int effectTimeIndex() const;
    // W_TIME: entry of the idle-wait list. 3; outside the list reads as 3.
    int waitTimeIndex() const;
    void setWaitTimeIndex(int index);
    // QUIET_FULLSCREEN: no show starts while a program in front covers its whole monitor (a game, a
    // video, a presentation). On unless stored as 0.
    bool quietWhileFullScreen() const;
    void setQuietWhileFullScreen(bool on);
    // ALL_SCREENS: the show plays on every screen ("所有显示器"); 0 keeps it to the main screen
    // ("主显示器") and covers the others in black. On unless stored as 0 (files without the key
    // play on every screen).
    bool showOnAllScreens() const;
    void setShowOnAllScreens(bool on);
    // ALPHA_EFFECT: "3D图形硬件加速". Anything but 1 reads as off.
    bool hardwareAcceleration() const;
    void setHardwareAcceleration(bool on);
    // PASSWORD: lock the workstation when a screensaver ends. Anything but 1 reads as off.
    bool lockOnResume() const;
    void setLockOnResume(bool on);
    // MUSIC: background music on. Anything but 1 reads as off.
    bool backgroundMusic() const;
    void setBackgroundMusic(bool on);
    // MUSIC_RAND: playlist in random order. Anything but 1 reads as off.
    bool musicRandom() const;
    void setMusicRandom(bool on);
    // EXIT_MUSIC_CLOSE: stop the music when a screensaver ends. Anything but 1 reads as off.
    bool stopMusicOnExit() const;
    void setStopMusicOnExit(bool on);
    // VOLUME: 0 … 100. 0; above 100 reads as 50.
    int volume() const;
    void setVolume(int volume);
    // FLASH_PLAY_SCALE: Flash screensaver scaled to the full screen. Anything but 1 reads as off.
    bool flashFullScreen() const;
    void setFlashFullScreen(bool on);
    // LAST_TYPE: SaverType last chosen. 0; above 2 reads as 0.
    int lastSaverType() const;
    void setLastSaverType(int type);
    // LAST_SEL_1 / LAST_SEL_2: album / Flash file last chosen (name without extension). The list
    // entry "无" is stored as the empty text.
    std::string lastAlbum() const;
    void setLastAlbum(const std::string& name);
    std::string lastFlash() const;
    void setLastFlash(const std::string& name);

    // ListenKeyBoard, AutoBoot, AppCloseAction: "1", or the key deleted when off.
    bool listenKeyboard() const;
    void setListenKeyboard(bool on);
    bool autoBoot() const;
    void setAutoBoot(bool on);
    // AppCloseAction: closing the main window ends the program (else hides it to the tray).
    bool closeEndsProgram() const;
    void setCloseEndsProgram(bool on);
    // AppCloseHint: ask with the close hint window. This program only ever deletes it.
    bool closeHint() const;
    void clearCloseHint();
    // SKIN_STYLE: colour skin 1 … 6; missing reads as 0 (the default skin). Read as stored.
    int skinStyle() const;
    void setSkinStyle(int skin);
    // THEME_PATH: a folder path; not written by this program.
    std::string themePath() const;

    // UPDATE_TIME: the main process's heartbeat, local time "%Y-%m-%d %H:%M:%S".
    std::string updateTime() const;
    void setUpdateTime(std::time_t when);
    static std::string formatUpdateTime(std::time_t when);
    // AppFlatRunFlag: millisecond tick of the channel window's last heartbeat. 0.
    int appFlatRunTick() const;
    void setAppFlatRunTick(int tick);
    void clearAppFlatRunTick();
    // AppFlatExitStatus: "9" once the channel window has closed.
    bool appFlatExited() const;
    void setAppFlatExited();
    void clearAppFlatExitStatus();
    // AppWebInfo: id of the last web-info popup shown. 0.
    int webInfoId() const;
    void setWebInfoId(int id);
    // DefaultParam: text; kHiddenButtonsParam shows the extra tabs.
    std::string defaultParam() const;
    bool hiddenButtons() const { return defaultParam() == kHiddenButtonsParam; }
    void setDefaultParam(const std::string& value);
    void clearDefaultParam();
    // TEST_FUNCTION_FLAG: 1 turns on test behaviour; not written by this program.
    bool testFunctions() const;

private:
    int readInt(const char* key, int defaultValue) const;
    // The value when it lies in 0 … max, the default when negative, `above` when greater.
    int readRanged(const char* key, int defaultValue, int max, int above) const;
    bool readFlag(const char* key) const { return readInt(key, 0) == 1; }
    std::string readString(const char* key) const;
    void writeInt(const char* key, int value);
    void writeString(const char* key, const std::string& value);
    void writeFlag(const char* key, bool on) { writeInt(key, on ? 1 : 0); }
    // "1" when on, the key deleted when off.
    void writeFlagOrDelete(const char* key, bool on);
    void remove(const char* key);

    ConfigStore store_;
};

}  // namespace kalimo
