#include "player/AlbumLoader.h"

#include "core/FileIO.h"
#include "formats/AlbumContainer.h"
#include "formats/PhotoCropTable.h"
#include "platform/RegularFile.h"
#include "player/PhotoAssignment.h"

#include <algorithm>
#include <string_view>

#include <unistd.h>

namespace kalimo {

namespace {

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

std::string_view textOf(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

SceneContext sceneContextFor(int outputWidth, int outputHeight, RandomSource random) {
    SceneContext context;
    context.outputWidth = outputWidth;
    context.outputHeight = outputHeight;
    context.offsetX = (outputWidth - 1024) / 2;
    context.offsetY = (outputHeight - 768) / 2;
    context.random = std::move(random);
    return context;
}

bool loadAlbumModel(const AlbumLoadSettings& settings, SceneModel& model, AlbumLoadInfo* info, std::string* error) {
    AlbumLoadInfo local;
    AlbumLoadInfo& out = info ? *info : local;
    out = AlbumLoadInfo{};

    // Only the directories and the few items needed here are read: the pictures are read later,
    // item by item, and reading the whole album first would cost its size in fresh pages.
    FileReadStatus status;
    const int fd = platform::openRegularFile(settings.albumPath, nullptr, &status);
    if (fd < 0) {
        if (error) *error = cannotRead(settings.albumPath, status);
        return false;
    }
    const FileCloser closer{fd};
    std::string reason;
    auto album = AlbumContainer::readDirectories(fd, ContainerType::Album, &reason);
    if (!album) {
        if (error) *error = reason.empty() ? "cannot read " + settings.albumPath.string() : reason;
        return false;
    }

    const std::filesystem::path& dir = settings.appDir;
    // The script and the table are read from memory; files of these names would only be stale
    // leftovers of an interrupted show.
    if (settings.extractToProgramDir) {
        removeQuietly(dir / kSceneScriptFile);
        removeQuietly(dir / kCropTableFileName);
    }

    // Scene script: the template author's override wins over the stored one.
    Bytes script;
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / kTestScriptFile, ec)) {
        if (auto bytes = readWholeFile(dir / kTestScriptFile, kMaxSceneScriptBytes)) {
            script = std::move(*bytes);
            out.testScript = true;
        }
    }
    if (!out.testScript) {
        if (auto stored = album->sceneScript()) script = std::move(*stored);
    }
    Bytes cropBytes;
    if (auto stored = album->cropTable()) cropBytes = std::move(*stored);

    // Music for the music player: only when it is both wanted and there.
    const std::filesystem::path musicFile = dir / kAlbumMusicFile;
    if (settings.extractToProgramDir) removeQuietly(musicFile);
    if (settings.extractToProgramDir && settings.musicOn && settings.albumMusicOn) {
        if (const ContainerEntry* entry = album->musicEntry())
            if (auto music = album->itemCopy(*entry))
                out.musicWritten = writeFileAtomic(musicFile, music->data(), music->size());
    }

    out.albumFlag = album->albumFlag();
    const std::size_t photoItems = album->count(ItemKind::Photo);
    album.reset();

    RandomSource random = settings.random ? settings.random : clockSeededRandom();

    const PhotoCropTable table = PhotoCropTable::parse(textOf(cropBytes));
    SceneScript::read(textOf(script), sceneContextFor(settings.outputWidth, settings.outputHeight, random), model);
    applyCropTable(table, model);
    // A photo the album carries no picture for would show as an empty card.
    model.photoCount = static_cast<std::uint8_t>(std::min<std::size_t>(model.photoCount, photoItems));

    const ScreenBuildParams params{settings.photoFrames, centredStage(settings.outputWidth, settings.outputHeight)};
    AssignmentState state = startAssignment(model, settings.photoRandom);
    int captionCursor = 0;
    for (int k = 0; k < kMaxScreens; ++k) {
        bool closing = false;
        if (k < model.screenCount && k != kClosingScreen) closing = false;
        else if (k == kClosingScreen && model.endScreenFlag == 1) closing = true;
        else continue;

        ScreenRecord& screen = model.screens[std::size_t(k)];
        // Past the last caption line a screen shows an empty caption.
        if (screen.content != 0) nextCaption(table, captionCursor, screen.caption);
        if (closing) {
            assignClosingScreen(screen);
            break;
        }
        assignScreen(model, k, params, state, random);
        ++out.screensBuilt;
        if (photosUsedUp(screen.slideScreen == 1, state)) {
            model.screenCount = static_cast<std::uint8_t>(k + 1);
            if (model.endScreenFlag != 1) break;
            k = kClosingScreen - 1;  // on to the closing screen
        }
    }
    return true;
}

}  // namespace kalimo
