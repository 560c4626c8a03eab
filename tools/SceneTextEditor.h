#pragma once
// The rules of the scene text editor "添加文字": the caption lines (section CONTENTS of an INI
// file, at most 20) with their style, stored as "face,height,weight,italic,underline,strikeOut,
// effect,spacing,colour,text". No widgets: the dialog and kalimo-tool call the same code.

#include "formats/SceneModel.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

inline constexpr const char* kMsgTextTooMany = "最多20条文字内容!";
inline constexpr const char* kMsgTextSaved = "保存成功!";
inline constexpr const char* kMsgTextSaveFailed = "保存失败!  ";
inline constexpr const char* kNewTextContent = "新增文字内容";
inline constexpr const char* kDefaultTextFace = "华文行楷";
inline constexpr int kTextLineSpacings[] = {0, 10, 20, 30, 40, 50};

struct SceneTextStyle {
    std::string face = kDefaultTextFace;  // UTF-8
    int height = 37;                      // pixels, 1 … 255 when stored
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int effect = 0;                       // 0 无, 1 立体, 2 浮雕, 3 阴影, 4 雕刻
    int lineSpacing = 10;
    int colour = 255;                     // red + green·256 + blue·65536
};

struct SceneTextLine {
    SceneTextStyle style;
    std::string text;      // UTF-8; "\n" (or "\r\n") for line breaks, commas as typed
    std::string stored;    // the line as stored
};

// The stored form of a line: line breaks as "##", commas as '*' (the reader turns '*' back into
// a comma; a raw comma would end the text), the height clamped to 1 … 255.
std::string storeSceneTextLine(const SceneTextStyle& style, std::string_view text);
// A stored line back into style and text (the player's field rule; '*' and '.' read as commas
// there, but the editor keeps a '.' as typed).
SceneTextLine parseSceneTextLine(std::string_view stored);
// The line "添加" appends: the style with "新增文字内容" and seven empty fields after it.
std::string newSceneTextLine(const SceneTextStyle& style);
// The caption the player draws for a stored line.
CaptionLine captionOfStoredLine(std::string_view stored);

class SceneTextDocument {
public:
    // The document as the dialog opens: no file, one new line with the default style.
    SceneTextDocument();

    // Loads CONTENTS_1 … CONTENTS_20 of `file`, skipping empty lines. A missing file gives no line.
    bool load(const std::filesystem::path& file, std::string* error = nullptr);
    // Writes CONTENTS_n for every line and removes CONTENTS_(count+1) … CONTENTS_21; other keys and
    // sections of the file stay. The file is replaced in one step. False (error set) on failure.
    bool save(const std::filesystem::path& file, std::string* error = nullptr) const;

    const std::vector<SceneTextLine>& lines() const { return lines_; }
    int count() const { return int(lines_.size()); }
    // Empty when added; else kMsgTextTooMany.
    std::string add(const SceneTextStyle& style);
    bool remove(int index);
    // Swaps with the neighbour above (-1) or below (+1); false at the ends.
    bool move(int index, int direction);
    bool set(int index, const SceneTextStyle& style, std::string_view text);
    void clear() { lines_.clear(); }

private:
    std::vector<SceneTextLine> lines_;
};

// "<name>.ini" unless it already ends in ".ini" in any letter case.
std::filesystem::path withIniExtension(const std::filesystem::path& chosen);

}  // namespace kalimo
