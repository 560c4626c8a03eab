#pragma once
// Small album and template files built in memory for the container tests.

#include "formats/AlbumContainer.h"
#include "formats/AlbumWriter.h"
#include "formats/Checksum.h"
#include "formats/TemplatePacker.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace kalimo::test {

inline Bytes bytesOf(const std::string& text) {
    Bytes b;
    for (char c : text) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

// A recognisable fake picture: JPEG start bytes, a label, some filler.
inline Bytes fakeJpeg(const std::string& label, std::size_t filler = 40) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0};
    for (char c : label) b.push_back(static_cast<std::uint8_t>(c));
    for (std::size_t i = 0; i < filler; ++i) b.push_back(static_cast<std::uint8_t>(i * 7 + label.size()));
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

// A small real JPEG told apart by its width (from the label): for photos that must decode.
inline Bytes photoJpeg(const std::string& label) {
    unsigned h = 2166136261u;
    for (char c : label) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    const auto jpeg = test::greyJpeg(16 + int(h % 997), 8);
    return Bytes(jpeg.begin(), jpeg.end());
}

inline const std::string kScript = "[CONFIG]\r\nBG_COUNT=1\r\nANIMATION_COUNT=1\r\nFRAME_COUNT=1\r\n";
inline const std::string kCropTable = "[PHOTO]\r\nCOUNT=2\r\n1_FILE=T__a\r\n1_SCALE=0\r\n2_FILE=T__b\r\n2_SCALE=1\r\n";

// Template: scene script, one background, one animation, one frame.
inline Bytes makeTemplate() {
    const Bytes script = scrambleBytes(bytesOf(kScript), kSceneScriptAddend);
    const Bytes bg = fakeJpeg("bg1"), anim = fakeJpeg("anim1"), frame = fakeJpeg("frame1");
    const TemplateItem items[] = {{ItemKind::SceneScript, script},
                                  {ItemKind::Background, bg},
                                  {ItemKind::Animation, anim},
                                  {ItemKind::Frame, frame}};
    return *buildTemplateFile(items);
}

// Album on makeTemplate(): `photos` photos, the crop table, and music when asked.
inline Bytes makeAlbumBytes(int photos = 2, bool music = true, AlbumFlavor flavor = AlbumFlavor::Album) {
    const Bytes tmpl = makeTemplate();
    std::vector<Bytes> contents;
    std::vector<AlbumPartItem> items;
    const bool network = flavor == AlbumFlavor::Network;
    for (int i = 0; i < photos; ++i) contents.push_back(fakeJpeg("photo" + std::to_string(i)));
    contents.push_back(network ? bytesOf(kCropTable) : scrambleBytes(bytesOf(kCropTable), kCropTableAddend));
    contents.push_back(bytesOf("ID3 music"));
    for (int i = 0; i < photos; ++i)
        items.push_back({network ? ItemKind::NetworkPhoto : ItemKind::Photo,
                         static_cast<std::uint8_t>((network ? 101 : 137) + i), contents[i]});
    items.push_back({network ? ItemKind::NetworkCropTable : ItemKind::CropTable, std::uint8_t(network ? 101 : 137),
                     contents[photos]});
    if (music)
        items.push_back({network ? ItemKind::NetworkMp3 : ItemKind::Music, std::uint8_t(network ? 101 : 137),
                         contents[photos + 1]});
    return *buildAlbumFile(tmpl, items, flavor);
}

// Recomputes all three check values, so that a deliberately broken field is seen by the bounds
// checks rather than by a check mismatch.
inline void resign(Bytes& b, int albumKind = kCheckAlbumDir) {
    using namespace container;
    writeU16(b.data() + kTemplateDirCheckAt, computeCheck(kCheckTemplateDir, b.data() + kTemplateDirAt, kTemplateDirCheckedBytes));
    const std::int32_t templateLength = readI32(b.data() + kTemplateDataLengthAt);
    const std::size_t dir = kTemplateDataOffset + static_cast<std::size_t>(templateLength);
    if (templateLength >= 0 && dir + kAlbumDirSize <= b.size())
        writeU16(b.data() + dir + kAlbumDirCheckRel, computeCheck(albumKind, b.data() + dir, kAlbumDirCheckedBytes));
    writeU16(b.data() + kHeaderCheckAt, computeCheck(kCheckHeader, b.data(), kHeaderCheckedBytes));
}

// Start of the album directory of a well-formed file.
inline std::size_t albumDirOf(const Bytes& b) {
    return container::kTemplateDataOffset + static_cast<std::size_t>(container::readI32(b.data() + container::kTemplateDataLengthAt));
}

}  // namespace kalimo::test
