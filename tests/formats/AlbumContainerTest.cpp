#include "formats/AlbumContainer.h"

#include "AlbumFixture.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace kalimo {
namespace {

using namespace container;
using test::albumDirOf;
using test::bytesOf;
using test::makeAlbumBytes;
using test::makeTemplate;
using test::resign;

std::string textOf(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The bytes as an open file (in memory, no disk).
struct MemoryFile {
    int fd;
    explicit MemoryFile(const Bytes& bytes) : fd(::memfd_create("album", MFD_CLOEXEC)) {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    ~MemoryFile() { ::close(fd); }
};

// Why the bytes are refused, or "accepted"; reading only the directories of the same bytes as a
// file must come to the same verdict and the same directories.
std::string rejectReason(const Bytes& bytes, ContainerType type = ContainerType::Album) {
    std::string error, fromFile;
    auto parsed = AlbumContainer::parse(bytes, type, &error);
    const MemoryFile file(bytes);
    auto directories = AlbumContainer::readDirectories(file.fd, type, &fromFile);
    EXPECT_EQ(bool(parsed), bool(directories));
    EXPECT_EQ(error, fromFile);
    if (parsed && directories) {
        EXPECT_EQ(parsed->templateEntries().size(), directories->templateEntries().size());
        EXPECT_EQ(parsed->albumEntries().size(), directories->albumEntries().size());
        EXPECT_EQ(parsed->albumFlag(), directories->albumFlag());
    }
    if (parsed) return "accepted";
    EXPECT_FALSE(error.empty());
    return error;
}

TEST(AlbumContainerTest, ReadsEveryItemOfAValidAlbum) {
    std::string error;
    auto album = AlbumContainer::parse(makeAlbumBytes(2, true), ContainerType::Album, &error);
    ASSERT_TRUE(album) << error;
    ASSERT_EQ(album->templateEntries().size(), 4u);
    ASSERT_EQ(album->albumEntries().size(), 4u);
    EXPECT_EQ(album->albumEntries()[1].tag, 138);
    EXPECT_EQ(album->albumEntries()[2].tag, 137);
    EXPECT_EQ(textOf(*album->sceneScript()), test::kScript);
    EXPECT_EQ(textOf(*album->cropTable()), test::kCropTable);
    EXPECT_EQ(textOf(*album->music()), "ID3 music");
    EXPECT_EQ(Bytes(album->image(ItemKind::Photo, 1)->begin(), album->image(ItemKind::Photo, 1)->end()),
              test::fakeJpeg("photo1"));
    EXPECT_EQ(Bytes(album->image(ItemKind::Background, 0)->begin(), album->image(ItemKind::Background, 0)->end()),
              test::fakeJpeg("bg1"));
    EXPECT_FALSE(album->image(ItemKind::Photo, 2));
    EXPECT_FALSE(album->image(ItemKind::Frame, 1));
    EXPECT_EQ(album->templatePartEnd(), albumDirOf(album->bytes()));

    // The same album read through its directories alone: the items come from the file.
    const MemoryFile file(album->bytes());
    auto fromFile = AlbumContainer::readDirectories(file.fd, ContainerType::Album, &error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(textOf(*fromFile->sceneScript()), test::kScript);
    EXPECT_EQ(textOf(*fromFile->cropTable()), test::kCropTable);
    ASSERT_TRUE(fromFile->musicEntry());
    EXPECT_EQ(textOf(*fromFile->itemCopy(*fromFile->musicEntry())), "ID3 music");
    EXPECT_TRUE(fromFile->itemBytes(*fromFile->musicEntry()).empty()) << "no bytes are held";
    // A file cut short since it was verified: the item is not there to read.
    ASSERT_EQ(::ftruncate(file.fd, off_t(fromFile->musicEntry()->offset + 2)), 0);
    EXPECT_FALSE(fromFile->itemCopy(*fromFile->musicEntry()));

    // An album read as a template: only the template part counts.
    auto asTemplate = AlbumContainer::verifyTemplate(album->bytes(), &error);
    ASSERT_TRUE(asTemplate) << error;
    EXPECT_TRUE(asTemplate->albumEntries().empty());
    EXPECT_FALSE(asTemplate->cropTable());
    // A template has no album part to verify.
    EXPECT_EQ(rejectReason(makeTemplate(), ContainerType::Template), "accepted");
    EXPECT_NE(rejectReason(makeTemplate(), ContainerType::Album), "accepted");
}

TEST(AlbumContainerTest, HeaderCheckMismatchRejectsEvenWithIntactDirectories) {
    Bytes bytes = makeAlbumBytes();
    bytes[20] ^= 0x01;  // reserved template-author data, covered by the header check only
    EXPECT_EQ(rejectReason(bytes), "header check value does not match");
    EXPECT_EQ(rejectReason(bytes, ContainerType::Template), "header check value does not match");
}

TEST(AlbumContainerTest, EveryCheckedByteMattersAndNoOtherDoes) {
    const Bytes good = makeAlbumBytes();
    const std::size_t dir = albumDirOf(good);
    auto flipped = [&](std::size_t at) {
        Bytes b = good;
        b[at] ^= 0x5A;
        return AlbumContainer::parse(std::move(b), ContainerType::Album).has_value();
    };
    for (std::size_t at = 0; at < 996; ++at) ASSERT_FALSE(flipped(at)) << "header byte " << at;
    for (std::size_t at = 1107; at < 3501; ++at) ASSERT_FALSE(flipped(at)) << "template directory byte " << at;
    for (std::size_t rel = 0; rel < 2207; ++rel) ASSERT_FALSE(flipped(dir + rel)) << "album directory rel " << rel;
    for (std::size_t at = 996; at < 1107; ++at) ASSERT_TRUE(flipped(at)) << "unchecked byte " << at;
    for (std::size_t at = 3501; at < 3612; ++at) ASSERT_TRUE(flipped(at)) << "unchecked byte " << at;
    for (std::size_t rel = 2207; rel < 2318; ++rel) ASSERT_TRUE(flipped(dir + rel)) << "album directory rel " << rel;
}

TEST(AlbumContainerTest, LastSceneScriptAndCropTableWinFirstMusicWins) {
    const Bytes first = scrambleBytes(bytesOf("first"), kSceneScriptAddend);
    const Bytes second = scrambleBytes(bytesOf("second"), kSceneScriptAddend);
    const TemplateItem templateItems[] = {{ItemKind::SceneScript, first}, {ItemKind::SceneScript, second}};
    const Bytes tmpl = *buildTemplateFile(templateItems);
    const Bytes table1 = scrambleBytes(bytesOf("table1"), kCropTableAddend);
    const Bytes table2 = scrambleBytes(bytesOf("table2"), kCropTableAddend);
    const Bytes song1 = bytesOf("song1"), song2 = bytesOf("song2");
    const AlbumPartItem items[] = {{ItemKind::Music, 137, song1},
                                   {ItemKind::CropTable, 137, table1},
                                   {ItemKind::Music, 137, song2},
                                   {ItemKind::CropTable, 137, table2}};
    auto album = AlbumContainer::verifyAlbum(*buildAlbumFile(tmpl, items, AlbumFlavor::Album));
    ASSERT_TRUE(album);
    EXPECT_EQ(textOf(*album->sceneScript()), "second");
    EXPECT_EQ(textOf(*album->cropTable()), "table2");
    EXPECT_EQ(textOf(*album->music()), "song1");
    EXPECT_EQ(album->count(ItemKind::Music), 2u);
}

TEST(AlbumContainerTest, DamagedFilesAreRejectedWithAReason) {
    const Bytes good = makeAlbumBytes();
    const std::size_t dir = albumDirOf(good);
    const std::size_t dataLength = good.size() - dir - kAlbumDirSize;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* reasonPart;
    };
    auto setI32 = [](std::size_t at, std::int64_t v) {
        return [=](Bytes& b) { writeI32(b.data() + at, static_cast<std::int32_t>(v)); };
    };
    auto setU16 = [](std::size_t at, std::uint16_t v) { return [=](Bytes& b) { writeU16(b.data() + at, v); }; };
    const Case cases[] = {
        {"template count 121", setU16(kTemplateCountAt, 121), "at most 120"},
        {"template count 65535", setU16(kTemplateCountAt, 0xFFFF), "at most 120"},
        {"album count 101", setU16(dir + kAlbumCountRel, 101), "at most 100"},
        {"template item offset past end", setI32(kTemplateOffsetsAt + 4, 0x7FFFFFF0), "outside"},
        {"template item length past end", setI32(kTemplateLengthsAt, 1000000), "outside"},
        {"template item negative offset", setI32(kTemplateOffsetsAt, -4), "negative"},
        {"template item negative length", setI32(kTemplateLengthsAt, -1), "negative"},
        {"template item offset+length overflows int32",
         [&](Bytes& b) {
             writeI32(b.data() + kTemplateOffsetsAt, 0x7FFFFFFF);
             writeI32(b.data() + kTemplateLengthsAt, 0x7FFFFFFF);
         },
         "outside"},
        {"album item offset past data", setI32(dir + kAlbumOffsetsRel + 4, static_cast<std::int64_t>(dataLength)), "outside"},
        {"album item length past data", setI32(dir + kAlbumLengthsRel, static_cast<std::int64_t>(dataLength) + 1), "outside"},
        {"album item negative length", setI32(dir + kAlbumLengthsRel + 8, -100), "negative"},
        {"album data length past end", setI32(kAlbumDataLengthAt, static_cast<std::int64_t>(dataLength) + 1), "album data length"},
        {"album data length negative", setI32(kAlbumDataLengthAt, -1), "album data length"},
        {"album directory offset moved", setI32(kAlbumDirOffsetAt, static_cast<std::int64_t>(dir) + 4), "album directory offset"},
        {"album directory length", setI32(kAlbumDirLengthAt, 2317), "album directory length"},
        {"album data offset", setI32(kAlbumDataOffsetAt, 0), "album data offset"},
        {"template data length past end", setI32(kTemplateDataLengthAt, 0x7FFFFFFF), "template data length"},
        {"template data length negative", setI32(kTemplateDataLengthAt, -3612), "template data length"},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.damage(b);
        resign(b);
        const std::string reason = rejectReason(b);
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << ": " << reason;
    }

    for (std::size_t length : {std::size_t(0), std::size_t(995), std::size_t(3000), std::size_t(3611), dir + 100,
                               dir + kAlbumDirSize + 1, good.size() - 1}) {
        Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_NE(rejectReason(b), "accepted") << "truncated to " << length;
    }
    // Trailing bytes after the album data do not matter.
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_EQ(rejectReason(longer), "accepted");
}

TEST(AlbumContainerTest, SizeLimitsAreEnforced) {
    Bytes huge(kMaxFileBytes + 1, 0);
    EXPECT_NE(rejectReason(huge).find("80 MiB"), std::string::npos);

    const Bytes big(kMaxItemBytes + 1, 0xAB);
    const TemplateItem items[] = {{ItemKind::Background, big}};
    std::string error;
    EXPECT_FALSE(buildTemplateFile(items, &error));
    // A file made by hand with such an item: the reader refuses it too.
    Bytes tmpl = *buildTemplateFile({});
    tmpl.insert(tmpl.end(), big.begin(), big.end());
    writeI32(tmpl.data() + kTemplateDataLengthAt, static_cast<std::int32_t>(big.size()));
    writeU16(tmpl.data() + kTemplateCountAt, 1);
    writeI32(tmpl.data() + kTemplateLengthsAt, static_cast<std::int32_t>(big.size()));
    tmpl[kTemplateKindsAt] = 121;
    writeU16(tmpl.data() + kTemplateDirCheckAt, computeCheck(kCheckTemplateDir, tmpl.data() + kTemplateDirAt, kTemplateDirCheckedBytes));
    writeU16(tmpl.data() + kHeaderCheckAt, computeCheck(kCheckHeader, tmpl.data(), kHeaderCheckedBytes));
    EXPECT_NE(rejectReason(tmpl, ContainerType::Template).find("40 MiB"), std::string::npos);
    // The same item is allowed in a network template (60 MiB per item).
    EXPECT_EQ(rejectReason(tmpl, ContainerType::NetworkTemplate), "accepted");
}

TEST(AlbumContainerTest, NetworkAlbumUsesKind4AndPlainCropTable) {
    const Bytes bytes = makeAlbumBytes(3, true, AlbumFlavor::Network);
    std::string error;
    auto album = AlbumContainer::parse(bytes, ContainerType::NetworkAlbum, &error);
    ASSERT_TRUE(album) << error;
    EXPECT_EQ(album->count(ItemKind::NetworkPhoto), 3u);
    EXPECT_EQ(album->albumEntries()[2].tag, 103);
    EXPECT_EQ(textOf(*album->cropTable()), test::kCropTable);
    EXPECT_EQ(textOf(*album->music()), "ID3 music");
    // Its directory check is not a kind-3 check.
    EXPECT_EQ(rejectReason(bytes, ContainerType::Album), "album directory check value does not match");
    EXPECT_EQ(containerTypeFor("x/Love.NSC_"), ContainerType::NetworkAlbum);
    EXPECT_EQ(containerTypeFor("x/Love.ef_"), ContainerType::Template);
    EXPECT_EQ(containerTypeFor("x/Love.nef_"), ContainerType::NetworkTemplate);
    EXPECT_EQ(containerTypeFor("x/Love.sc_"), ContainerType::Album);
}

}  // namespace
}  // namespace kalimo
