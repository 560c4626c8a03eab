#include "tools/SceneTextEditor.h"

#include "core/ConfigStore.h"
#include "core/IniDocument.h"
#include "formats/SceneScript.h"
#include "formats/ValueParsers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "CONTENTS";

std::string contentsKey(int n) { return "CONTENTS_" + std::to_string(n); }

std::string header(const SceneTextStyle& s) {
    char text[64];
    std::snprintf(text, sizeof text, ",%d,%d,%d,%d,%d,%d,%d,%d,", std::clamp(std::abs(s.height), 1, 255), s.weight,
                  int(s.italic), int(s.underline), int(s.strikeOut), s.effect, s.lineSpacing, s.colour);
    // A comma in the face name would shift every field after it.
    std::string face = s.face;
    std::replace(face.begin(), face.end(), ',', ' ');
    return face + text;
}

}  // namespace

std::string storeSceneTextLine(const SceneTextStyle& style, std::string_view text) {
    std::string out = header(style);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "##";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "##";
        } else if (c == ',') {
            out += '*';
        } else {
            out += c;
        }
    }
    return out;
}

std::string newSceneTextLine(const SceneTextStyle& style) {
    return header(style) + kNewTextContent + ",,,,,,,";
}

SceneTextLine parseSceneTextLine(std::string_view stored) {
    SceneTextLine line;
    line.stored = std::string(stored);
    const CaptionLine c = parseCaptionLine(stored);
    line.style.face = c.faceName;
    line.style.height = c.height;
    line.style.weight = c.weight;
    line.style.italic = c.italic != 0;
    line.style.underline = c.underline != 0;
    line.style.strikeOut = c.strikeOut != 0;
    line.style.effect = c.effect;
    line.style.lineSpacing = c.lineSpacing;
    line.style.colour = c.colour;
    std::string text = commaField(stored, 10, "*");
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "##") == 0) {
            shown += '\n';
            ++i;
        } else {
            shown += text[i];
        }
    }
    line.text = shown;
    return line;
}

CaptionLine captionOfStoredLine(std::string_view stored) { return parseCaptionLine(stored); }

SceneTextDocument::SceneTextDocument() { add(SceneTextStyle{}); }

bool SceneTextDocument::load(const fs::path& file, std::string* error) {
    lines_.clear();
    const IniDocument doc = ConfigStore(file).load();
    for (int n = 1; n <= kMaxCaptionLines; ++n) {
        auto value = doc.get(kSection, contentsKey(n));
        if (!value || value->empty()) continue;
        lines_.push_back(parseSceneTextLine(*value));
    }
    if (error) error->clear();
    return true;
}

bool SceneTextDocument::save(const fs::path& file, std::string* error) const {
    const bool ok = ConfigStore(file).update([this](IniDocument& doc) {
        for (std::size_t i = 0; i < lines_.size(); ++i) doc.set(kSection, contentsKey(int(i) + 1), lines_[i].stored);
        for (int n = int(lines_.size()) + 1; n <= kMaxCaptionLines + 1; ++n) doc.remove(kSection, contentsKey(n));
    });
    if (!ok && error) *error = std::string(kMsgTextSaveFailed) + file.string();
    return ok;
}

std::string SceneTextDocument::add(const SceneTextStyle& style) {
    if (count() >= kMaxCaptionLines) return kMsgTextTooMany;
    lines_.push_back(parseSceneTextLine(newSceneTextLine(style)));
    return {};
}

bool SceneTextDocument::remove(int index) {
    if (index < 0 || index >= count()) return false;
    lines_.erase(lines_.begin() + index);
    return true;
}

bool SceneTextDocument::move(int index, int direction) {
    const int other = index + (direction < 0 ? -1 : 1);
    if (index < 0 || index >= count() || other < 0 || other >= count()) return false;
    std::swap(lines_[std::size_t(index)], lines_[std::size_t(other)]);
    return true;
}

bool SceneTextDocument::set(int index, const SceneTextStyle& style, std::string_view text) {
    if (index < 0 || index >= count()) return false;
    SceneTextLine& line = lines_[std::size_t(index)];
    line.stored = storeSceneTextLine(style, text);
    line.style = style;
    line.style.height = std::clamp(std::abs(style.height), 1, 255);
    line.text = std::string(text);
    return true;
}

fs::path withIniExtension(const fs::path& chosen) {
    const std::string name = chosen.filename().string();
    if (name.size() >= 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".ini")) return chosen;
    return fs::path(chosen.string() + ".ini");
}

}  // namespace kalimo
