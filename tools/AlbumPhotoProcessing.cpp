#include "tools/AlbumPhotoProcessing.h"

#include "core/IniDocument.h"
#include "core/TextCodec.h"
#include "platform/JpegSize.h"
#include "tools/PhotoDecode.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

bool endsWithJpg(const std::string& name) {
    return name.size() > 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".jpg");
}

// An album photo made earlier is always a ".jpg".
bool isAlbumPhotoName(const std::string& name) { return hasAlbumPrefix(name) && endsWithJpg(name); }

bool isAlbumSize(int w, int h) {
    return h == kAlbumHeight && (w == kAlbumLandscapeWidth || w == kAlbumPortraitWidth);
}

}  // namespace

bool hasAlbumPrefix(const std::string& name) {
    return name.size() >= 3 && equalsNoCase(std::string_view(name).substr(0, 3), kAlbumPhotoPrefix);
}

std::vector<PhotoFileEntry> listPhotoEntries(const fs::path& dir, std::string* error) {
    std::vector<PhotoFileEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        const bool photo = hasPhotoExtension(name);
        if (!photo && !hasOtherPictureExtension(name)) continue;
        std::error_code linkError, statError;
        const fs::file_status own = it->symlink_status(linkError);
        const fs::file_status target = it->status(statError);
        if (fs::is_directory(target)) continue;
        PhotoFileEntry entry{std::move(name), {}};
        // Only plain files are read (links followed): a FIFO or device would block the reader.
        if (statError) {
            const bool link = !linkError && fs::is_symlink(own);
            if (statError == std::errc::too_many_symbolic_link_levels) entry.problem = "link loop";
            else if (link && statError == std::errc::no_such_file_or_directory) entry.problem = "dangling link";
            else entry.problem = statError.message();
        } else if (fs::is_fifo(target)) {
            entry.problem = "named pipe";
        } else if (!fs::is_regular_file(target)) {
            entry.problem = "not a regular file";
        } else if (!photo) {
            entry.problem = kUnsupportedFormat;
        }
        entries.push_back(std::move(entry));
    }
    if (ec) {
        if (error) *error = "cannot list " + dir.string() + ": " + ec.message();
        return {};
    }
    std::sort(entries.begin(), entries.end(), [](const PhotoFileEntry& a, const PhotoFileEntry& b) { return a.name < b.name; });
    return entries;
}

std::vector<std::string> listPhotoFiles(const fs::path& dir, std::string* error) {
    std::vector<std::string> names;
    for (auto& entry : listPhotoEntries(dir, error))
        if (entry.problem.empty()) names.push_back(std::move(entry.name));
    return names;
}

std::string albumPhotoName(const std::string& sourceName) {
    const auto dot = sourceName.rfind('.');
    return std::string(kAlbumPhotoPrefix) + sourceName.substr(0, dot) + ".jpg";
}

namespace {

bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (more == 0 || i + more >= s.size()) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// Invalid UTF-8 bytes become "_", valid characters stay.
std::string replaceInvalidUtf8(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = 1;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (i + n > s.size() || !validUtf8(s.substr(i, n))) {
                out += '_';
                ++i;
                continue;
            }
        }
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::string listableAlbumPhotoName(const std::string& sourceName) {
    const auto dot = sourceName.rfind('.');
    std::string stem = sourceName.substr(0, dot);
    if (!validUtf8(stem)) {
        // Names unpacked from a Windows archive keep their GBK bytes.
        const std::string gb = gbToUtf8(stem);
        stem = gb.find("\xEF\xBF\xBD") == std::string::npos ? gb : replaceInvalidUtf8(stem);
    }
    for (char& c : stem)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::string name = std::string(kAlbumPhotoPrefix) + stem + ".jpg";
    if (!cropTableCanList(name)) {
        // Whatever the stored code page still cannot carry.
        std::string out;
        for (char c : stem) out += static_cast<unsigned char>(c) < 0x80 ? c : '_';
        name = std::string(kAlbumPhotoPrefix) + out + ".jpg";
    }
    return cropTableCanList(name) ? name : std::string();
}

AlbumPhotoPlan planAlbumPhotos(const fs::path& dir) {
    AlbumPhotoPlan plan;
    for (const auto& entry : listPhotoEntries(dir, &plan.error)) {
        const std::string& name = entry.name;
        if (!entry.problem.empty()) {
            plan.jobs.push_back({dir / name, {}, entry.problem});
            continue;
        }
        if (isAlbumPhotoName(name)) {
            // An album photo made earlier is used as it is, never converted into "T__T__…".
            auto size = platform::jpegSize(dir / name);
            if (size && isAlbumSize(size->width, size->height)) {
                plan.ready.push_back(name);
                continue;
            }
        }
        PhotoJob job{dir / name, dir / albumPhotoName(name)};
        // A photo the crop table could not list would be converted and then left out of the album.
        if (!cropTableCanList(job.output.filename().string())) {
            const std::string listable = listableAlbumPhotoName(name);
            if (listable.empty()) {
                job.refusal = "the name cannot be listed in " + std::string(kCropTableFile);
            } else {
                job.note = "saved as " + listable + " (the crop table cannot list " + job.output.filename().string() + ")";
                job.output = dir / listable;
                if (!validUtf8(name)) job.displayName = gbToUtf8(name);
            }
        }
        plan.jobs.push_back(std::move(job));
    }
    claimOutputs(plan.jobs);
    return plan;
}

AlbumPhotoReport finishAlbumPhotos(const fs::path& dir, const AlbumPhotoPlan& plan, const std::vector<PhotoRow>& rows,
                                   std::optional<PhotoOrder> order) {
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
    report.table = rebuildCropTable(dir, order);
    if (!report.table.ok) {
        report.message = "文件保存失败!  " + (dir / kCropTableFile).string();
        return report;
    }
    if (report.table.count == 0) {
        // Photos that were big enough but could not be written: say so rather than "too small".
        report.message = writeFailure ? "文件保存失败!  " + (dir / writeFailure->outputName).string()
                                      : std::string(kMsgNoAlbumPhotos);
        return report;
    }
    report.ok = true;
    return report;
}

AlbumPhotoReport prepareAlbumPhotos(const fs::path& dir, std::vector<PhotoRow>* rowsOut,
                                    const PhotoBatch::RowCallback& onRow, bool quickDecode,
                                    std::optional<PhotoOrder> order) {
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
    AlbumPhotoReport report = finishAlbumPhotos(dir, plan, rows, order);
    if (rowsOut) *rowsOut = std::move(rows);
    return report;
}

std::string progressText(int done, int total) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", total > 0 ? std::clamp(done * 100 / total, 0, 100) : 100);
    return text;
}

}  // namespace kalimo
