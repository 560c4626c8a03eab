#include "tools/AlbumPhotoProcessing.h"

#include "core/IniDocument.h"
#include "platform/JpegSize.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

bool endsWithJpg(const std::string& name) {
    return name.size() > 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".jpg");
}

bool isAlbumSize(int w, int h) {
    return h == kAlbumHeight && (w == kAlbumLandscapeWidth || w == kAlbumPortraitWidth);
}

}  // namespace

bool hasAlbumPrefix(const std::string& name) {
    return name.size() >= 3 && equalsNoCase(std::string_view(name).substr(0, 3), kAlbumPhotoPrefix);
}

std::vector<std::string> listJpegFiles(const fs::path& dir, std::string* error) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statError;
        // Plain files only (links followed): a FIFO or device would block the reader.
        if (!fs::is_regular_file(it->status(statError)) || statError) continue;
        std::string name = it->path().filename().string();
        if (endsWithJpg(name)) names.push_back(std::move(name));
    }
    if (ec) {
        if (error) *error = "cannot list " + dir.string() + ": " + ec.message();
        return {};
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string albumPhotoName(const std::string& sourceName) {
    const auto dot = sourceName.rfind('.');
    return std::string(kAlbumPhotoPrefix) + sourceName.substr(0, dot) + ".jpg";
}

AlbumPhotoPlan planAlbumPhotos(const fs::path& dir) {
    AlbumPhotoPlan plan;
    for (const auto& name : listJpegFiles(dir, &plan.error)) {
        if (hasAlbumPrefix(name)) {
            // An album photo made earlier is used as it is, never converted into "T__T__…".
            auto size = platform::jpegSize(dir / name);
            if (size && isAlbumSize(size->width, size->height)) {
                plan.ready.push_back(name);
                continue;
            }
        }
        plan.jobs.push_back({dir / name, dir / albumPhotoName(name)});
    }
    return plan;
}

AlbumPhotoReport finishAlbumPhotos(const fs::path& dir, const AlbumPhotoPlan& plan, const std::vector<PhotoRow>& rows) {
    AlbumPhotoReport report;
    report.ready = int(plan.ready.size());
    const PhotoRow* writeFailure = nullptr;
    for (const auto& row : rows) {
        if (row.ok) ++report.converted;
        else ++report.failed;
        if (row.writeFailed && !writeFailure) writeFailure = &row;
    }
    if (!plan.error.empty()) {
        report.message = kMsgNoAlbumPhotos;
        report.table.error = plan.error;
        return report;
    }
    report.table = rebuildCropTable(dir);
    if (!report.table.ok) {
        report.message = "文件保存失败!  " + (dir / kCropTableFile).string();
        return report;
    }
    if (report.table.count == 0) {
        // Photos that were big enough but could not be written: say so rather than "too small".
        report.message = writeFailure ? "文件保存失败!  " + (dir / albumPhotoName(writeFailure->name)).string()
                                      : std::string(kMsgNoAlbumPhotos);
        return report;
    }
    report.ok = true;
    return report;
}

AlbumPhotoReport prepareAlbumPhotos(const fs::path& dir, std::vector<PhotoRow>* rowsOut,
                                    const PhotoBatch::RowCallback& onRow, bool quickDecode) {
    AlbumPhotoPlan plan = planAlbumPhotos(dir);
    ConvertOptions options = albumPhotoOptions();
    options.quickDecode = quickDecode;
    std::vector<PhotoRow> rows;
    std::mutex mutex;
    {
        PhotoBatch batch(plan.jobs, options, [&](const PhotoRow& row) {
            {
                std::lock_guard lock(mutex);
                rows.push_back(row);
            }
            if (onRow) onRow(row);
        });
        batch.start();
        batch.wait();
    }
    std::sort(rows.begin(), rows.end(), [](const PhotoRow& a, const PhotoRow& b) { return a.index < b.index; });
    AlbumPhotoReport report = finishAlbumPhotos(dir, plan, rows);
    if (rowsOut) *rowsOut = std::move(rows);
    return report;
}

std::string progressText(int done, int total) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", total > 0 ? std::clamp(done * 100 / total, 0, 100) : 100);
    return text;
}

}  // namespace kalimo
