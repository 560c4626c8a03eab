#include "formats/TemplatePacker.h"

#include "core/ConfigStore.h"
#include "formats/Checksum.h"
#include "formats/PhotoCropTable.h"
#include "formats/SceneScript.h"

#include <map>

namespace kalimo {

using namespace container;
namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

struct Series {
    const char* prefix;
    ItemKind kind;
    const char* countKey;
    std::map<unsigned, fs::path> files;
};

// "bg_12.jpg" -> 12 when the name is PREFIX_N.ext with a picture extension; 0 otherwise.
unsigned seriesNumber(const std::string& lowerName, const std::string& prefix) {
    if (lowerName.rfind(prefix + "_", 0) != 0) return 0;
    const auto dot = lowerName.rfind('.');
    if (dot == std::string::npos) return 0;
    const std::string ext = lowerName.substr(dot);
    if (ext != ".jpg" && ext != ".jpeg" && ext != ".bmp" && ext != ".gif") return 0;
    const std::string digits = lowerName.substr(prefix.size() + 1, dot - prefix.size() - 1);
    if (digits.empty() || digits.size() > 4 || digits[0] == '0') return 0;
    unsigned n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + unsigned(c - '0');
    }
    return n;
}

}  // namespace

const char* pictureExtension(std::span<const std::uint8_t> b) {
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ".jpg";
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return ".bmp";
    if (b.size() >= 4 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8') return ".gif";
    return ".bin";
}

std::optional<Bytes> buildTemplateFile(std::span<const TemplateItem> items, std::string* error) {
    auto fail = [&](std::string reason) -> std::optional<Bytes> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (items.size() > kMaxTemplateEntries) return fail("a template holds at most 120 items");
    std::size_t dataLength = 0;
    for (const auto& item : items) {
        if (item.data.size() > kMaxItemBytes) return fail("an item is larger than 40 MiB");
        dataLength += item.data.size();
    }
    if (kTemplateDataOffset + dataLength > kMaxFileBytes) return fail("the template would be larger than 80 MiB");

    Bytes out(kTemplateDataOffset + dataLength, 0);
    std::uint8_t* p = out.data();
    std::size_t offset = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        p[kTemplateKindsAt + i] = static_cast<std::uint8_t>(items[i].kind);
        writeI32(p + kTemplateLengthsAt + 4 * i, static_cast<std::int32_t>(items[i].data.size()));
        writeI32(p + kTemplateOffsetsAt + 4 * i, static_cast<std::int32_t>(offset));
        std::copy(items[i].data.begin(), items[i].data.end(), out.begin() + kTemplateDataOffset + offset);
        offset += items[i].data.size();
    }
    writeU16(p + kTemplateCountAt, static_cast<std::uint16_t>(items.size()));
    writeU16(p + kTemplateDirCheckAt, computeCheck(kCheckTemplateDir, p + kTemplateDirAt, kTemplateDirCheckedBytes));
    writeI32(p + kTemplateDataOffsetAt, static_cast<std::int32_t>(kTemplateDataOffset));
    writeI32(p + kTemplateDataLengthAt, static_cast<std::int32_t>(dataLength));
    writeU16(p + kHeaderCheckAt, computeCheck(kCheckHeader, p, kHeaderCheckedBytes));
    return out;
}

TemplatePackResult packTemplate(const fs::path& dir, const fs::path& out, const PictureCheck& check) {
    TemplatePackResult result;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        result.error = dir.string() + " is not a folder";
        return result;
    }
    Series series[] = {{"bg", ItemKind::Background, "BG_COUNT", {}},
                       {"anim", ItemKind::Animation, "ANIMATION_COUNT", {}},
                       {"frame", ItemKind::Frame, "FRAME_COUNT", {}}};
    fs::path scriptFile;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        const std::string lowerName = lower(name);
        if (lowerName == "screensave.ini") {
            scriptFile = entry.path();
            continue;
        }
        for (auto& s : series) {
            const unsigned n = seriesNumber(lowerName, s.prefix);
            if (!n) continue;
            if (!s.files.emplace(n, entry.path()).second) {
                result.error = "two pictures for " + std::string(s.prefix) + "_" + std::to_string(n) + ": " +
                               s.files[n].filename().string() + " and " + name;
                return result;
            }
        }
    }
    if (ec) {
        result.error = "cannot list " + dir.string();
        return result;
    }
    if (scriptFile.empty()) {
        result.error = "no ScreenSave.ini in " + dir.string();
        return result;
    }
    FileReadStatus status;
    auto script = readWholeFile(scriptFile, kMaxSceneScriptBytes, &status);
    if (!script) {
        result.error = cannotRead(scriptFile, status);
        return result;
    }

    std::vector<Bytes> contents;
    std::vector<ItemKind> kinds;
    contents.push_back(scrambleBytes(*script, kSceneScriptAddend));
    kinds.push_back(ItemKind::SceneScript);
    const IniDocument doc = parseIniBytes(std::string_view(reinterpret_cast<const char*>(script->data()), script->size()));
    for (auto& s : series) {
        // Numbers run 1, 2, 3 … without gaps, so that picture n is the n-th entry of its kind.
        unsigned expected = 1;
        for (const auto& [n, file] : s.files) {
            if (n != expected) {
                result.error = std::string("missing ") + s.prefix + "_" + std::to_string(expected) + " (found " +
                               file.filename().string() + ")";
                return result;
            }
            ++expected;
            auto bytes = readWholeFile(file, kMaxItemBytes, &status);
            if (!bytes) {
                result.error = cannotRead(file, status);
                return result;
            }
            auto problem = check ? check(*bytes)
                           : std::string_view(pictureExtension(*bytes)) == ".jpg" ? albumPhotoProblem(*bytes)
                                                                                   : std::nullopt;
            if (problem) {
                result.error = "picture " + file.string() + " does not decode: " + *problem;
                return result;
            }
            contents.push_back(std::move(*bytes));
            kinds.push_back(s.kind);
        }
        const int wanted = leadingInt(doc.get("CONFIG", s.countKey).value_or("0"));
        if (wanted > static_cast<int>(s.files.size()))
            result.warnings.push_back(std::string("ScreenSave.ini says ") + s.countKey + "=" + std::to_string(wanted) +
                                      " but only " + std::to_string(s.files.size()) + " " + s.prefix +
                                      " pictures are present");
    }
    result.backgrounds = series[0].files.size();
    result.animations = series[1].files.size();
    result.frames = series[2].files.size();

    std::vector<TemplateItem> items;
    for (std::size_t i = 0; i < contents.size(); ++i) items.push_back({kinds[i], contents[i]});
    auto bytes = buildTemplateFile(items, &result.error);
    if (!bytes) return result;
    std::string why;
    if (!writeFileAtomic(out, *bytes, &why)) {
        result.error = "cannot write " + out.string() + ": " + why;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace kalimo
