#include "saver/SaverPageModel.h"

#include "core/ConfigStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <utility>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

// `format` with its one "%s" replaced by `text`.
std::string formatText(std::string format, const std::string& text) {
    if (const auto at = format.find("%s"); at != std::string::npos) format.replace(at, 2, text);
    return format;
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::size_t charCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A name of more than four characters whose last four, lower-cased, are `ext`.
bool hasExtension(const std::string& name, const std::string& ext) {
    return charCount(name) > ext.size() && name.size() > ext.size() &&
           lower(name.substr(name.size() - ext.size())) == ext;
}

std::string clockText(std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", ms / 60000, (ms / 1000) % 60);
    return text;
}

std::string fileTimeText(const fs::path& file) {
    std::error_code ec;
    auto t = fs::last_write_time(file, ec);
    if (ec) return "2000-01-01 00:00:00";
    const auto sys = fs::file_time_type::clock::to_sys(t);
    std::time_t when = std::chrono::system_clock::to_time_t(sys);
    std::tm local{};
    if (!localtime_r(&when, &local)) return "2000-01-01 00:00:00";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool storablePath(const std::string& path) { return path.find_first_of(",*") == std::string::npos; }

}  // namespace

const std::vector<std::string>& waitTimeItems() {
    static const std::vector<std::string> items{"1", "2", "3", "5", "10", "20", "30", "60", "120", "180", "360"};
    return items;
}

const std::vector<std::string>& photoTimeItems() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= kPhotoTimeItems; ++i) v.push_back(std::to_string(i));
        return v;
    }();
    return items;
}

const std::vector<std::string>& screenEffectItems() {
    static const std::vector<std::string> items{"无", "随机", "雪花", "落叶", "星星", "气球", "彩球", "彩心", "音符",
                                                "圣诞", "水果", "蛋糕", "雪糕", "花瓣", "蝴蝶", "瓢虫", "热带鱼"};
    return items;
}

const std::vector<std::string>& screenChoiceItems() {
    static const std::vector<std::string> items{"所有显示器", "主显示器"};
    return items;
}

std::string skippedPathsText(int count) {
    return "有" + std::to_string(count) + "个文件的路径中含有“,”或“*”，未能加入播放列表!";
}

// --- Resolution list ---

std::vector<std::string> resolutionItems(const std::vector<ScreenMode>& modes) {
    bool wide169 = false, wide1610 = false;
    for (const auto& m : modes) {
        if (m.width <= m.height || m.width < 1024 || m.width > 1440) continue;
        wide169 = wide169 || (m.width == 1366 && m.height == 768);
        wide1610 = wide1610 || (m.width == 1280 && m.height == 800);
    }
    std::vector<std::string> items;
    if (wide169) items.push_back("1366 x 768 (宽屏16:9)");
    if (wide1610) items.push_back("1280 x 800 (宽屏16:10)");
    if (items.empty()) items.push_back("1024 x 768");
    return items;
}

OutputChoice outputChoiceFor(const std::string& item) {
    if (item.find("1366 x 768") != std::string::npos) return {1, 1366, 768};
    if (item.find("1280 x 800") != std::string::npos) return {2, 1280, 800};
    return {0, 1024, 768};
}

// --- Settings ---

SaverPageSettings loadSaverPageSettings(const Settings& s, int resolutionCount) {
    SaverPageSettings v;
    v.type = s.lastSaverType();
    v.waitIndex = s.waitTimeIndex();
    v.quietFullScreen = s.quietWhileFullScreen();
    v.allScreens = s.showOnAllScreens();
    v.music = s.backgroundMusic();
    v.password = s.lockOnResume();
    v.exitMusicClose = s.stopMusicOnExit();
    v.alphaEffect = s.hardwareAcceleration();
    v.albumMusic = s.preferAlbumMusic();
    v.flashScale = s.flashFullScreen();
    v.effectIndex = s.screenEffectIndex(int(screenEffectItems().size()));
    v.photoTimeIndex = s.photoTimeIndex();
    v.photoRandom = s.photoRandom();
    v.screenSizeIndex = s.screenSizeIndex(std::max(1, resolutionCount));
    v.musicRandom = s.musicRandom();
    v.volume = s.volume();
    v.lastAlbum = s.lastAlbum();
    v.lastFlash = s.lastFlash();
    v.testFunctions = s.testFunctions();
    return v;
}

ConfigWrite saveSaverPageSettings(ConfigStore& store, const SaverPageSettings& v) {
    return store.update([&](IniDocument& doc) {
        auto put = [&](const char* key, int value) { doc.set(kConfigSection, key, std::to_string(value)); };
        put("ALBUM_MUSIC", v.albumMusic);
        put("SCREEN_SIZE", v.screenSizeIndex);
        put("SCREEN_EFFECT", v.effectIndex);
        put("P_TIME", v.photoTimeIndex);
        put("W_TIME", v.waitIndex);
        put("QUIET_FULLSCREEN", v.quietFullScreen);
        put("ALL_SCREENS", v.allScreens);
        put("ALPHA_EFFECT", v.alphaEffect);
        put("PASSWORD", v.password);
        put("MUSIC", v.music);
        put("MUSIC_RAND", v.musicRandom);
        put("EXIT_MUSIC_CLOSE", v.exitMusicClose);
        put("FLASH_PLAY_SCALE", v.flashScale);
        put("VOLUME", v.volume);
        put("PHOTO_RAND", v.photoRandom);
    });
}

// --- File list ---

std::vector<SaverFile> scanSaverFiles(const fs::path& dir, const std::string& ext) {
    std::vector<SaverFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dec;
        if (it->is_directory(dec)) continue;
        const std::string name = it->path().filename().string();
        if (!hasExtension(name, ext)) continue;
        files.push_back({name.substr(0, name.size() - ext.size()), fileTimeText(it->path())});
    }
    std::sort(files.begin(), files.end(), [](const SaverFile& a, const SaverFile& b) {
        return a.time != b.time ? a.time < b.time : a.name < b.name;
    });
    return files;
}

std::vector<std::string> fileListItems(const std::vector<SaverFile>& files) {
    std::vector<std::string> items{kNoFileItem};
    if (!files.empty()) items.push_back(kRandomFileItem);
    for (const auto& f : files) items.push_back(f.name);
    return items;
}

int fileListSelection(const std::vector<std::string>& items, const std::string& saved) {
    if (items.size() < 3 || saved.empty() || saved == kNoFileItem) return 0;
    if (saved == kRandomFileItem) return 1;
    for (std::size_t i = 2; i < items.size(); ++i)
        if (items[i] == saved) return int(i);
    return 1;
}

TypeControls controlsForType(int type) {
    switch (type) {
        case kSaverFlash: return {true, false, true, false};
        case kSaverChannel: return {false, false, false, true};
        default: return {true, true, false, true};
    }
}

// --- Playlist ---

std::string SongNameCache::nameFor(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    const auto mtime = fs::last_write_time(path, ec).time_since_epoch().count();
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.size == size && it->second.mtime == mtime) return it->second.name;
    ++reads_;
    SongTitle t = songTitleFor(path);
    std::string name = t.artist.empty() ? t.title : t.artist + " - " + t.title;
    entries_[path] = {name, size, mtime};
    return name;
}

std::string padLeft(const std::string& text, std::size_t width) {
    const std::size_t n = charCount(text);
    return n >= width ? text : std::string(width - n, ' ') + text;
}

std::vector<SongRow> rowsForRecords(const std::vector<PlaylistRecord>& records, SongNameCache& names) {
    std::vector<SongRow> rows;
    rows.reserve(records.size());
    for (const auto& r : records) {
        if (!isFile(r.path)) continue;
        SongRow row;
        row.number = padLeft(std::to_string(rows.size() + 1), 4);
        row.song = names.nameFor(r.path);
        row.duration = r.duration.empty() ? std::string() : padLeft(r.duration, 5);
        row.flag = (r.flag == kFlagUnchecked || r.flag == kFlagPlayable) ? r.flag : std::string(kFlagBroken);
        row.path = r.path;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PlaylistRecord> recordsForRows(const std::vector<SongRow>& rows) {
    std::vector<PlaylistRecord> records;
    for (const auto& row : rows) {
        if (row.path.empty()) continue;
        PlaylistRecord r{row.path, row.duration, row.flag};
        r.duration.erase(std::remove(r.duration.begin(), r.duration.end(), ' '), r.duration.end());
        if (r.duration.empty()) r.flag = kFlagUnchecked;
        else if (r.flag != kFlagUnchecked && r.flag != kFlagPlayable) r.flag = kFlagBroken;
        records.push_back(std::move(r));
    }
    return records;
}

bool updateRowsFromRecords(std::vector<SongRow>& rows, const std::vector<PlaylistRecord>& records) {
    std::map<std::string, std::size_t> rowOf;
    for (std::size_t i = 0; i < rows.size(); ++i) rowOf.emplace(rows[i].path, i);
    bool changed = false;
    for (const auto& r : records) {
        auto it = rowOf.find(r.path);
        if (it == rowOf.end()) continue;
        SongRow& row = rows[it->second];
        if (row.duration != r.duration || row.flag != r.flag) {
            row.duration = r.duration;
            row.flag = r.flag;
            changed = true;
        }
    }
    return changed;
}

std::vector<std::string> playableRows(const std::vector<SongRow>& rows) {
    std::vector<std::string> songs;
    for (const auto& row : rows)
        if (row.flag == kFlagPlayable && isFile(row.path)) songs.push_back(row.path);
    return songs;
}

void withPlaylistLock(const fs::path& playlistFile, const std::function<void()>& work) {
    ConfigStore(playlistFile).locked(work);
}

bool savePlaylistRows(const PlaylistFile& file, const std::vector<SongRow>& rows) {
    bool ok = false;
    withPlaylistLock(file.file(), [&] {
        std::map<std::string, PlaylistRecord> stored;
        for (auto& r : file.read()) stored.emplace(r.path, std::move(r));
        auto records = recordsForRows(rows);
        for (auto& r : records) {
            if (!r.duration.empty()) continue;
            auto it = stored.find(r.path);
            if (it != stored.end() && !it->second.duration.empty()) {
                r.duration = it->second.duration;
                r.flag = it->second.flag;
            }
        }
        ok = file.write(records);
    });
    return ok;
}

int moveRow(std::vector<SongRow>& rows, int row, Move move) {
    const int n = int(rows.size());
    if (row < 0 || row >= n) return -1;
    auto swapSongs = [&](int a, int b) {
        std::swap(rows[a].song, rows[b].song);
        std::swap(rows[a].duration, rows[b].duration);
        std::swap(rows[a].flag, rows[b].flag);
        std::swap(rows[a].path, rows[b].path);
    };
    int target = row;
    switch (move) {
        case Move::Up: target = row - 1; break;
        case Move::Down: target = row + 1; break;
        case Move::Top: target = 0; break;
        case Move::Bottom: target = n - 1; break;
    }
    if (target < 0 || target >= n || target == row) return -1;
    const int step = target < row ? -1 : 1;
    for (int i = row; i != target; i += step) swapSongs(i, i + step);
    return target;
}

// --- The page ---

SaverPageSetup saverPageSetupFor(AppContext& context, std::shared_ptr<MusicControl> music) {
    SaverPageSetup s;
    s.configFile = context.configFile;
    s.playlistFile = context.playlistFile;
    s.albumDir = context.albumDir;
    s.flashDir = context.flashDir;
    s.music = std::move(music);
    s.context = &context;
    s.hiddenButtons = Settings(context.configFile).hiddenButtons();
    s.saverRunning = [&context] { return context.saverRunning.load(); };
    return s;
}

SaverPageModel::SaverPageModel(SaverPageSetup setup)
    : setup_(std::move(setup)),
      clock_(setup_.clock ? *setup_.clock : steadyClock()),
      settings_(setup_.configFile),
      playlist_(setup_.playlistFile),
      music_(*setup_.music) {
    seed_ = std::uint32_t(clock_.nowMs()) | 1u;
    resolutions_ = resolutionItems(setup_.modes);
}

std::uint32_t SaverPageModel::randomNumber() {
    if (setup_.random) return setup_.random();
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) & 0x7FFF;
}

void SaverPageModel::open() {
    values_ = loadSaverPageSettings(settings_, int(resolutions_.size()));
    music_.randomOrder = values_.musicRandom;
    loadPlaylist();
    requestCheck();
    // The type button of LAST_TYPE, which fills the file list; nothing is saved yet.
    refillFileList();
    if (controlsForType(values_.type).enableMusicBoxes) musicBoxEnabled_ = exitMusicEnabled_ = true;
    nextSaveMs_ = clock_.nowMs() + kSaveEveryMs;
    dirty_ = true;
}

void SaverPageModel::setSelection(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int r) { return r < 0 || r >= int(rows_.size()); });
    selection_ = std::move(rows);
}

int SaverPageModel::takeRowToShow() { return std::exchange(rowToShow_, -1); }
bool SaverPageModel::takeDirty() { return std::exchange(dirty_, false); }

fs::path SaverPageModel::typeFolder() const {
    return values_.type == kSaverFlash ? setup_.flashDir : setup_.albumDir;
}

void SaverPageModel::refillFileList() {
    if (values_.type == kSaverChannel) {
        fileItems_ = {kNoFileItem};
        fileIndex_ = 0;
        return;
    }
    const bool flash = values_.type == kSaverFlash;
    fileItems_ = fileListItems(scanSaverFiles(typeFolder(), flash ? ".swf" : ".sc_"));
    fileIndex_ = fileListSelection(fileItems_, flash ? values_.lastFlash : values_.lastAlbum);
    dirty_ = true;
}

bool SaverPageModel::pressType(int type) {
    if (type < kSaverAlbum || type > kSaverChannel || type == values_.type) return false;
    if (type == kSaverChannel && !setup_.hiddenButtons) return false;
    values_.type = type;
    refillFileList();
    if (controlsForType(type).enableMusicBoxes) musicBoxEnabled_ = exitMusicEnabled_ = true;
    settings_.setLastSaverType(type);
    saveAndValidate();
    dirty_ = true;
    return true;
}

void SaverPageModel::chooseFile(int index) {
    if (index < 0 || index >= int(fileItems_.size())) return;
    fileIndex_ = index;
    const std::string& text = fileItems_[std::size_t(index)];
    const std::string stored = text == kNoFileItem ? std::string() : text;
    if (values_.type == kSaverFlash) {
        values_.lastFlash = stored;
        settings_.setLastFlash(stored);
    } else if (values_.type == kSaverAlbum) {
        values_.lastAlbum = stored;
        settings_.setLastAlbum(stored);
    }
    settings_.setLastSaverType(values_.type);
    dirty_ = true;
}

void SaverPageModel::browseChosen(const fs::path& file) {
    if (values_.type == kSaverChannel) return;
    const std::string ext = values_.type == kSaverFlash ? ".swf" : ".sc_";
    const std::string name = file.filename().string();
    // Files elsewhere are not copied: only a name the type's folder holds can be chosen.
    if (isFile(file) && hasExtension(name, ext) && isFile(typeFolder() / name)) {
        const std::string stem = name.substr(0, name.size() - ext.size());
        if (values_.type == kSaverFlash) {
            values_.lastFlash = stem;
            settings_.setLastFlash(stem);
        } else {
            values_.lastAlbum = stem;
            settings_.setLastAlbum(stem);
        }
    }
    refillFileList();
}

OutputChoice SaverPageModel::output() const {
    int index = values_.screenSizeIndex;
    if (index < 0 || index >= int(resolutions_.size())) index = 0;
    return outputChoiceFor(resolutions_.empty() ? std::string() : resolutions_[std::size_t(index)]);
}

bool SaverPageModel::saveSettingsOnly() {
    if (values_.screenSizeIndex < 0 || values_.screenSizeIndex >= int(resolutions_.size())) values_.screenSizeIndex = 0;
    const OutputChoice out = output();
    if (setup_.context) {
        setup_.context->outputWidth = out.width;
        setup_.context->outputHeight = out.height;
    }
    music_.randomOrder = values_.musicRandom;
    ConfigStore store(setup_.configFile);
    const ConfigWrite written = saveSaverPageSettings(store, values_);
    if (written) {
        saveProblem_.clear();
        saveProblemTold_ = false;
    } else {
        saveProblem_ = written.message.empty() ? std::string("cannot write ") + setup_.configFile.string() : written.message;
    }
    nextSaveMs_ = clock_.nowMs() + (written ? kSaveEveryMs : kSaveRetryMs);
    return bool(written);
}

bool SaverPageModel::saveSettings() { return saveSettingsOnly(); }

PageMessage SaverPageModel::saveAtExit() {
    if (saveSettingsOnly()) return {};
    return {formatText(kSaveFailedAtExitText, saveProblem_), true};
}

PageMessage SaverPageModel::takeSaveNotice() {
    if (saveProblem_.empty() || saveProblemTold_) return {};
    saveProblemTold_ = true;
    return {formatText(kSaveFailedText, saveProblem_), true};
}

bool SaverPageModel::saveAndValidate(fs::path* chosen) {
    saveSettingsOnly();
    if (values_.type == kSaverChannel) return true;
    if (fileIndex_ < 0 || fileIndex_ >= int(fileItems_.size())) return false;
    std::string text = fileItems_[std::size_t(fileIndex_)];
    if (text == kRandomFileItem) {
        const std::size_t count = fileItems_.size();
        if (count < 3) return false;
        text = fileItems_[randomNumber() % (count - 2) + 2];
    }
    if (text == kNoFileItem) return false;
    const fs::path file = typeFolder() / (text + (values_.type == kSaverFlash ? ".swf" : ".sc_"));
    if (chosen) *chosen = file;
    return isFile(file);
}

PreviewResult SaverPageModel::preview() {
    PreviewResult result;
    result.type = values_.type;
    auto say = [&](const char* text) {
        result.step = PreviewStep::Message;
        result.message = {text, false};
        return result;
    };
    if (values_.type != kSaverChannel) {
        if (values_.type == kSaverFlash) {
            // Ruffle takes seconds to answer: "no Flash player" is only said once the probe said so.
            if (flash_ == FlashState::Unknown) {
                result.step = PreviewStep::WaitForFlash;
                return result;
            }
            if (flash_ == FlashState::Missing) {
                if (flashAdvice_.empty()) return say(kNoFlashText);
                const std::string text = kNoFlashText + ("\n\n" + flashAdvice_);
                return say(text.c_str());  // copied into the result before `text` goes
            }
        }
        if (fileIndex_ < 0 || fileIndex_ >= int(fileItems_.size()) || fileItems_[std::size_t(fileIndex_)] == kNoFileItem)
            return say(kChooseFileText);
        if (!saveAndValidate(&result.file)) return say(kFileMissingText);
    } else {
        saveSettingsOnly();
    }
    result.step = PreviewStep::Start;
    result.output = output();
    return result;
}

// --- Playlist ---

void SaverPageModel::setPlayable() { music_.setPlaylist(playableRows(rows_)); }

void SaverPageModel::loadPlaylist() {
    rows_ = rowsForRecords(playlist_.read(), names_);
    selection_.clear();
    setPlayable();
    dirty_ = true;
}

void SaverPageModel::savePlaylist() { savePlaylistRows(playlist_, rows_); }

void SaverPageModel::requestCheck() { music_.checkState = CheckState::Requested; }

void SaverPageModel::applyFileUpdate() {
    if (updateRowsFromRecords(rows_, playlist_.read())) dirty_ = true;
    setPlayable();
}

PageMessage SaverPageModel::canAddSongs() const {
    if (!music_.mp3Available) return {kNoMp3Text, true};
    return {};
}

PageMessage SaverPageModel::addFile(const fs::path& file) {
    if (!music_.mp3Available) return {kNoMp3Text, true};
    const std::string path = file.string();
    if (path.empty()) return {};
    if (!storablePath(path)) return {kUnstorablePathText, true};
    for (const auto& row : rows_)
        if (row.path == path) return {};
    rows_.push_back({"", "", "", "", path});
    const int added = int(rows_.size()) - 1;
    savePlaylist();
    loadPlaylist();
    requestCheck();
    rowToShow_ = std::min(added, int(rows_.size()) - 1);
    return {};
}

PageMessage SaverPageModel::addFolder(const fs::path& folder) {
    if (!music_.mp3Available) return {kNoMp3Text, true};
    std::set<std::string> present;
    for (const auto& row : rows_) present.insert(row.path);
    std::vector<std::string> found;
    int skipped = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dec;
        if (it->is_directory(dec)) continue;
        const std::string name = it->path().filename().string();
        if (charCount(name) <= 4 || lower(name.substr(name.size() - 3)) != "mp3") continue;
        const std::string path = it->path().string();
        if (present.count(path)) continue;
        if (!storablePath(path)) {
            ++skipped;
            continue;
        }
        found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    for (auto& path : found) rows_.push_back({"", "", "", "", std::move(path)});
    savePlaylist();
    loadPlaylist();
    requestCheck();
    if (!rows_.empty()) rowToShow_ = 0;
    if (skipped > 0) return {skippedPathsText(skipped), true};
    return {};
}

void SaverPageModel::deleteSelected() {
    if (selection_.empty()) return;
    for (int r : selection_) {
        rows_[std::size_t(r)].song.clear();
        rows_[std::size_t(r)].path.clear();
    }
    savePlaylist();
    loadPlaylist();
    // A new pass, not a cancel: songs added but not yet checked must still get their check.
    requestCheck();
}

void SaverPageModel::deleteAll() {
    rows_.clear();
    selection_.clear();
    music_.setPlaylist({});
    savePlaylist();
    requestCheck();
    dirty_ = true;
}

void SaverPageModel::move(Move how) {
    if (selection_.empty()) return;
    const int to = moveRow(rows_, selection_.front(), how);
    if (to < 0) return;
    savePlaylist();
    applyFileUpdate();
    selection_ = {to};
    rowToShow_ = to;
    dirty_ = true;
}

// --- Player ---

bool SaverPageModel::rowPlayable(int row) const {
    if (row < 0 || row >= int(rows_.size())) return false;
    const SongRow& r = rows_[std::size_t(row)];
    std::string duration = r.duration;
    duration.erase(std::remove(duration.begin(), duration.end(), ' '), duration.end());
    return !duration.empty() && r.flag == kFlagPlayable && isFile(r.path);
}

int SaverPageModel::rowOfSong(const std::string& path) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].path == path) return int(i);
    return -1;
}

PageMessage SaverPageModel::playPause() {
    if (!music_.mp3Available) return {kNoMp3Text, true};
    dirty_ = true;
    if (rows_.empty()) {
        music_.request(MusicCommand::Stop);
        playButton_ = ">";
        return {};
    }
    if (music_.state == MusicCommand::Playing) {
        music_.request(MusicCommand::Pause);
        playButton_ = ">";
        return {};
    }
    int row = selection_.empty() ? 0 : selection_.front();
    if (values_.musicRandom) row = int(randomNumber() % rows_.size());
    if (rowPlayable(row)) {
        music_.setCurrentSong(rows_[std::size_t(row)].path);
        music_.request(MusicCommand::Start);
        playButton_ = "||";
    } else {
        music_.request(MusicCommand::Next);
    }
    return {};
}

void SaverPageModel::stop() {
    // Nothing plays and nothing is asked for: there is nothing to stop.
    if (music_.state != MusicCommand::Idle || music_.pendingRequest() != MusicCommand::Idle)
        music_.request(MusicCommand::Stop);
    playButton_ = ">";
    dirty_ = true;
}

void SaverPageModel::previous() {
    if (music_.mp3Available) music_.request(MusicCommand::Previous);
}

void SaverPageModel::next() {
    if (music_.mp3Available) music_.request(MusicCommand::Next);
}

void SaverPageModel::activateRow(int row) {
    if (!music_.mp3Available || row < 0 || row >= int(rows_.size())) return;
    if (rowPlayable(row)) {
        music_.setCurrentSong(rows_[std::size_t(row)].path);
        music_.request(MusicCommand::Start);
        playButton_ = "||";
    } else {
        music_.request(MusicCommand::Next);
    }
    dirty_ = true;
}

void SaverPageModel::seekClick(int x, int left, int right) {
    if (music_.state != MusicCommand::Playing) return;
    const int span = right - left - 6;
    if (span <= 0 || x < left + 3 || x > right - 3) return;
    const std::int64_t length = music_.lengthMs;
    const std::int64_t ms = std::clamp<std::int64_t>(std::int64_t(x - left) * length / span, 0, length);
    music_.seekMs = std::int32_t(std::min<std::int64_t>(ms, INT32_MAX));
}

// --- Timer and keys ---

void SaverPageModel::setLabel(std::string& label, std::string text) {
    if (label == text) return;
    label = std::move(text);
    dirty_ = true;
}

bool SaverPageModel::tick() {
    if (music_.playlistUpdated.exchange(0) != 0) applyFileUpdate();
    if (values_.type == kSaverAlbum) {
        if (albumMusicEnabled_ != values_.music || exitMusicEnabled_ != values_.music) dirty_ = true;
        albumMusicEnabled_ = exitMusicEnabled_ = values_.music;
    }
    if (setup_.saverRunning && setup_.saverRunning()) return false;
    if (clock_.nowMs() >= nextSaveMs_) saveAndValidate();
    const int volume = std::clamp(values_.volume, 0, 100) * 10;
    if (music_.volume != volume) music_.volume = volume;
    music_.randomOrder = values_.musicRandom;

    const MusicCommand command = music_.state;
    auto setInt = [&](int& field, int value) {
        if (field != value) {
            field = value;
            dirty_ = true;
        }
    };
    if (command == MusicCommand::Idle || command == MusicCommand::Stop) {
        setLabel(songLabel_, "");
        setLabel(positionLabel_, "0:00");
        setLabel(lengthLabel_, "/ 0:00");
        setInt(progressValue_, 0);
        // A play just asked for and not yet taken keeps its "||".
        if (music_.pendingRequest() == MusicCommand::Idle) setLabel(playButton_, ">");
        return true;
    }
    if (setup_.watchdog) setup_.watchdog();
    const std::string title = music_.title(), artist = music_.artist();
    if (title.empty() && artist.empty()) {
        setLabel(positionLabel_, "0:00");
        setLabel(lengthLabel_, "/ 0:00");
    } else {
        const int found = rowOfSong(music_.currentSong());
        const int row = found < 0 ? 0 : found;
        char number[16];
        std::snprintf(number, sizeof number, "%d.", row + 1);
        setLabel(songLabel_, artist.empty() ? number + title : number + artist + " - " + title);
        const std::uint32_t length = music_.lengthMs, position = music_.positionMs;
        setInt(progressMax_, int(length / 1000));
        setInt(progressValue_, int(position / 1000));
        setLabel(positionLabel_, clockText(position));
        setLabel(lengthLabel_, "/ " + clockText(length));
        // A song has just begun: the list follows it.
        if (position / 1000 == 0 && found >= 0 && isFile(rows_[std::size_t(found)].path) &&
            (selection_.empty() || selection_.front() != found)) {
            selection_ = {found};
            rowToShow_ = found;
            dirty_ = true;
        }
    }
    setLabel(playButton_, command == MusicCommand::Paused ? ">" : "||");
    return true;
}

TestAction SaverPageModel::testKey(char key) const {
    if (!values_.testFunctions) return TestAction::None;
    switch (key) {
        case '1': return TestAction::WebApps;
        case '2': return TestAction::WebInfo;
        case '3': return TestAction::ToolWindow;
        case '8': return TestAction::CloseAudio;
        case '9': return TestAction::RestartMusic;
        default: return TestAction::None;
    }
}

}  // namespace kalimo
