#include "core/Settings.h"

namespace kalimo {

int Settings::readInt(const char* key, int defaultValue) const {
    return store_.readInt(kConfigSection, key, defaultValue);
}

int Settings::readRanged(const char* key, int defaultValue, int max, int above) const {
    int value = readInt(key, defaultValue);
    if (value < 0) return defaultValue;
    return value > max ? above : value;
}

std::string Settings::readString(const char* key) const { return store_.readString(kConfigSection, key); }
void Settings::writeInt(const char* key, int value) { store_.writeInt(kConfigSection, key, value); }
void Settings::writeString(const char* key, const std::string& value) {
    store_.writeString(kConfigSection, key, value);
}
void Settings::remove(const char* key) { store_.deleteKey(kConfigSection, key); }
void Settings::writeFlagOrDelete(const char* key, bool on) {
    if (on) writeString(key, "1");
    else remove(key);
}

bool Settings::photoRandom() const { return readFlag("PHOTO_RAND"); }
void Settings::setPhotoRandom(bool on) { writeFlag("PHOTO_RAND", on); }
bool Settings::preferAlbumMusic() const { return readInt("ALBUM_MUSIC", 1) != 0; }
void Settings::setPreferAlbumMusic(bool on) { writeFlag("ALBUM_MUSIC", on); }
int Settings::screenSizeIndex(int itemCount) const {
    const int index = readRanged("SCREEN_SIZE", 1, itemCount - 1, 0);
    return index < itemCount ? index : 0;
}
void Settings::setScreenSizeIndex(int index) { writeInt("SCREEN_SIZE", index); }
int Settings::screenEffectIndex(int itemCount) const {
    return readRanged("SCREEN_EFFECT", 0, itemCount - 1, 0);
}
void Settings::setScreenEffectIndex(int index) { writeInt("SCREEN_EFFECT", index); }
int Settings::photoTimeIndex() const { return readRanged("P_TIME", 3, kPhotoTimeItems - 1, 3); }
void Settings::setPhotoTimeIndex(int index) { writeInt("P_TIME", index); }
int Settings::effectTimeIndex() const { return 3; }
int Settings::waitTimeIndex() const { return readRanged("W_TIME", 3, kWaitTimeItems - 1, 3); }
void Settings::setWaitTimeIndex(int index) { writeInt("W_TIME", index); }
bool Settings::quietWhileFullScreen() const { return readInt("QUIET_FULLSCREEN", 1) != 0; }
void Settings::setQuietWhileFullScreen(bool on) { writeInt("QUIET_FULLSCREEN", on ? 1 : 0); }
bool Settings::showOnAllScreens() const { return readInt("ALL_SCREENS", 1) != 0; }
void Settings::setShowOnAllScreens(bool on) { writeInt("ALL_SCREENS", on ? 1 : 0); }
bool Settings::hardwareAcceleration() const { return readFlag("ALPHA_EFFECT"); }
void Settings::setHardwareAcceleration(bool on) { writeFlag("ALPHA_EFFECT", on); }
bool Settings::lockOnResume() const { return readFlag("PASSWORD"); }
void Settings::setLockOnResume(bool on) { writeFlag("PASSWORD", on); }
bool Settings::backgroundMusic() const { return readFlag("MUSIC"); }
void Settings::setBackgroundMusic(bool on) { writeFlag("MUSIC", on); }
bool Settings::musicRandom() const { return readFlag("MUSIC_RAND"); }
void Settings::setMusicRandom(bool on) { writeFlag("MUSIC_RAND", on); }
bool Settings::stopMusicOnExit() const { return readFlag("EXIT_MUSIC_CLOSE"); }
void Settings::setStopMusicOnExit(bool on) { writeFlag("EXIT_MUSIC_CLOSE", on); }
int Settings::volume() const { return readRanged("VOLUME", 0, 100, 50); }
void Settings::setVolume(int volume) { writeInt("VOLUME", volume); }
bool Settings::flashFullScreen() const { return readFlag("FLASH_PLAY_SCALE"); }
void Settings::setFlashFullScreen(bool on) { writeFlag("FLASH_PLAY_SCALE", on); }
int Settings::lastSaverType() const { return readRanged("LAST_TYPE", kSaverAlbum, kSaverChannel, kSaverAlbum); }
void Settings::setLastSaverType(int type) { writeInt("LAST_TYPE", type); }

namespace {
std::string storedSelection(const std::string& name) { return name == "无" ? std::string() : name; }
}  // namespace

std::string Settings::lastAlbum() const { return readString("LAST_SEL_1"); }
void Settings::setLastAlbum(const std::string& name) { writeString("LAST_SEL_1", storedSelection(name)); }
std::string Settings::lastFlash() const { return readString("LAST_SEL_2"); }
void Settings::setLastFlash(const std::string& name) { writeString("LAST_SEL_2", storedSelection(name)); }

bool Settings::listenKeyboard() const { return readFlag("ListenKeyBoard"); }
void Settings::setListenKeyboard(bool on) { writeFlagOrDelete("ListenKeyBoard", on); }
bool Settings::autoBoot() const { return readFlag("AutoBoot"); }
void Settings::setAutoBoot(bool on) { writeFlagOrDelete("AutoBoot", on); }
bool Settings::closeEndsProgram() const { return readFlag("AppCloseAction"); }
void Settings::setCloseEndsProgram(bool on) { writeFlagOrDelete("AppCloseAction", on); }
bool Settings::closeHint() const { return readFlag("AppCloseHint"); }
void Settings::clearCloseHint() { remove("AppCloseHint"); }
int Settings::skinStyle() const { return readInt("SKIN_STYLE", 0); }
void Settings::setSkinStyle(int skin) { writeInt("SKIN_STYLE", skin); }
std::string Settings::themePath() const { return readString("THEME_PATH"); }

std::string Settings::updateTime() const { return readString("UPDATE_TIME"); }
void Settings::setUpdateTime(std::time_t when) { writeString("UPDATE_TIME", formatUpdateTime(when)); }
std::string Settings::formatUpdateTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
int Settings::appFlatRunTick() const { return readInt("AppFlatRunFlag", 0); }
void Settings::setAppFlatRunTick(int tick) { writeInt("AppFlatRunFlag", tick); }
void Settings::clearAppFlatRunTick() { remove("AppFlatRunFlag"); }
bool Settings::appFlatExited() const { return readInt("AppFlatExitStatus", 0) == 9; }
void Settings::setAppFlatExited() { writeString("AppFlatExitStatus", "9"); }
void Settings::clearAppFlatExitStatus() { remove("AppFlatExitStatus"); }
int Settings::webInfoId() const { return readInt("AppWebInfo", 0); }
void Settings::setWebInfoId(int id) { writeInt("AppWebInfo", id); }
std::string Settings::defaultParam() const { return readString("DefaultParam"); }
void Settings::setDefaultParam(const std::string& value) { writeString("DefaultParam", value); }
void Settings::clearDefaultParam() { remove("DefaultParam"); }
bool Settings::testFunctions() const { return readFlag("TEST_FUNCTION_FLAG"); }

}  // namespace kalimo
