// kalimo-sheetgen OUT.cpp [OUT.png]: draws the particle sheet and writes it as PNG bytes in a C++
// source that the player library compiles in (and, when asked, as a picture to look at). Run by the
// build; the output is replaced only once it is complete.

#include "demo/SpriteSheet.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

bool writeReplacing(const std::filesystem::path& target, const std::string& text) {
    const std::filesystem::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << text) || !out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    return !error;
}

std::string sourceFor(const QByteArray& png) {
    std::string text =
        "// Written by kalimo-sheetgen from demo/SpriteSheet.cpp at build time: the particle sheet as PNG.\n"
        "#include <cstddef>\n\nnamespace kalimo {\n\nextern const unsigned char kParticleSheetPng[];\n"
        "extern const std::size_t kParticleSheetPngSize;\n\nconst unsigned char kParticleSheetPng[] = {";
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < png.size(); ++i) {
        const auto byte = static_cast<unsigned char>(png[i]);
        text += i % 20 == 0 ? "\n    " : " ";
        text += "0x";
        text += digits[byte >> 4];
        text += digits[byte & 15];
        text += ',';
    }
    text += "\n};\nconst std::size_t kParticleSheetPngSize = " + std::to_string(png.size()) + ";\n\n}  // namespace kalimo\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kalimo-sheetgen OUT.cpp [OUT.png]\n");
        return 2;
    }
    const QImage sheet = kalimo::makeSpriteSheet();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!sheet.save(&buffer, "PNG")) {
        std::fprintf(stderr, "kalimo-sheetgen: cannot encode the sheet\n");
        return 1;
    }
    if (argc == 3 && !writeReplacing(argv[2], png.toStdString())) {
        std::fprintf(stderr, "kalimo-sheetgen: cannot write %s\n", argv[2]);
        return 1;
    }
    if (!writeReplacing(argv[1], sourceFor(png))) {
        std::fprintf(stderr, "kalimo-sheetgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
