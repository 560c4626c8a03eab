// kalimo-tool scene text list|add|set|delete|move FILE ...: the scene text editor's caption file.
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "tools/SceneTextEditor.h"

#include <cstdio>

namespace kalimo::tool {

extern const char* const kSceneTextUsage;
const char* const kSceneTextUsage =
    "scene text list FILE | add FILE [STYLE] [--text T] | set FILE N [STYLE] [--text T] | delete FILE N | "
    "move FILE N up|down  -- the caption lines (CONTENTS_1 … 20) of a caption file; STYLE: --face F --height H "
    "--weight W --italic 0|1 --underline 0|1 --strike 0|1 --effect 0-4 --spacing 0-50 --colour N";

namespace {

int listLines(const SceneTextDocument& doc) {
    for (int i = 0; i < doc.count(); ++i) std::printf("%d\t%s\n", i + 1, doc.lines()[std::size_t(i)].stored.c_str());
    return 0;
}

bool readStyle(ToolArgs& a, SceneTextStyle& s) {
    if (auto face = a.text("--face")) s.face = *face;
    bool italic = s.italic, underline = s.underline, strike = s.strikeOut;
    return a.number("--height", 1, 255, s.height) && a.number("--weight", 0, 1000, s.weight) &&
           a.number("--italic", 0, 1, italic) && a.number("--underline", 0, 1, underline) &&
           a.number("--strike", 0, 1, strike) && a.number("--effect", 0, 4, s.effect) &&
           a.number("--spacing", 0, 255, s.lineSpacing) && a.number("--colour", 0, 0xFFFFFF, s.colour) &&
           ((s.italic = italic), (s.underline = underline), (s.strikeOut = strike), true);
}

int save(const SceneTextDocument& doc, const std::string& file) {
    std::string error;
    if (!doc.save(file, &error)) {
        std::fprintf(stderr, "kalimo-tool: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", kMsgTextSaved);
    return listLines(doc);
}

}  // namespace

int sceneTextCommand(const std::vector<std::string>& args) {
    ToolArgs a(args, kSceneTextUsage,
               {{}, {"--face", "--height", "--weight", "--italic", "--underline", "--strike", "--effect", "--spacing",
                     "--colour", "--text"}});
    const std::string sub = a.word(1), file = a.word(2);
    if (sub.empty() || file.empty()) a.reject("scene text: a subcommand and FILE expected");
    if (!a) return a.fail();
    SceneTextDocument doc;
    doc.load(file);
    long long n = 0;
    auto lineNumber = [&]() {
        if (!parseInt(a.word(3), 1, doc.count() > 0 ? doc.count() : 1, n) || n > doc.count())
            return a.reject("N must be a line number from 1 to " + std::to_string(doc.count()));
        return true;
    };
    if (sub == "list") {
        if (!a.wordCount(3, 3)) return a.fail();
        return listLines(doc);
    }
    if (sub == "add") {
        SceneTextStyle style;
        if (!a.wordCount(3, 3) || !readStyle(a, style)) return a.fail();
        if (std::string refused = doc.add(style); !refused.empty()) {
            std::fprintf(stderr, "kalimo-tool: %s\n", refused.c_str());
            return 1;
        }
        if (auto text = a.text("--text")) doc.set(doc.count() - 1, style, *text);
        return save(doc, file);
    }
    if (sub == "set") {
        if (!a.wordCount(4, 4) || !lineNumber()) return a.fail();
        const SceneTextLine& line = doc.lines()[std::size_t(n - 1)];
        SceneTextStyle style = line.style;
        if (!readStyle(a, style)) return a.fail();
        doc.set(int(n - 1), style, a.text("--text").value_or(line.text));
        return save(doc, file);
    }
    if (sub == "delete") {
        if (!a.wordCount(4, 4) || !lineNumber()) return a.fail();
        doc.remove(int(n - 1));
        return save(doc, file);
    }
    if (sub == "move") {
        if (!a.wordCount(5, 5) || !lineNumber()) return a.fail();
        const std::string way = a.word(4);
        if (way != "up" && way != "down") return a.fail("move: up or down expected");
        if (!doc.move(int(n - 1), way == "up" ? -1 : 1)) {
            std::fprintf(stderr, "kalimo-tool: line %lld cannot move %s\n", n, way.c_str());
            return 1;
        }
        return save(doc, file);
    }
    return a.fail("scene text: unknown subcommand '" + sub + "'");
}

}  // namespace kalimo::tool
