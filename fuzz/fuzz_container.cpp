// Album container reader on arbitrary bytes: every verification mode, then every lookup.
#include "formats/AlbumContainer.h"
#include "formats/Checksum.h"

#include <cstddef>
#include <cstdint>

using namespace kalimo;

namespace {

// Random bytes almost never carry valid check values; rewriting them lets the fuzzer reach the
// bounds checks behind them.
void resign(Bytes& b, int albumKind) {
    using namespace container;
    if (b.size() < kTemplateDataOffset) return;
    writeU16(b.data() + kTemplateDirCheckAt, computeCheck(kCheckTemplateDir, b.data() + kTemplateDirAt, kTemplateDirCheckedBytes));
    const std::int64_t templateLength = readI32(b.data() + kTemplateDataLengthAt);
    const std::int64_t dir = std::int64_t(kTemplateDataOffset) + templateLength;
    if (templateLength >= 0 && dir + std::int64_t(kAlbumDirSize) <= std::int64_t(b.size()))
        writeU16(b.data() + dir + kAlbumDirCheckRel, computeCheck(albumKind, b.data() + dir, kAlbumDirCheckedBytes));
    writeU16(b.data() + kHeaderCheckAt, computeCheck(kCheckHeader, b.data(), kHeaderCheckedBytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ContainerType types[] = {ContainerType::Template, ContainerType::Album, ContainerType::NetworkTemplate,
                                   ContainerType::NetworkAlbum};
    const ItemKind kinds[] = {ItemKind::Animation,    ItemKind::Background,       ItemKind::Frame,
                              ItemKind::SceneScript,  ItemKind::Photo,            ItemKind::CropTable,
                              ItemKind::Music,        ItemKind::NetworkPhoto,     ItemKind::NetworkCropTable,
                              ItemKind::NetworkMp3,   ItemKind::NetworkWav};
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ContainerType type = types[attempt % 4];
        Bytes bytes(data, data + size);
        if (attempt >= 4) resign(bytes, type == ContainerType::NetworkAlbum ? kCheckNetworkDir : kCheckAlbumDir);
        auto container = AlbumContainer::parse(std::move(bytes), type);
        if (!container) continue;
        unsigned sum = 0;
        for (ItemKind kind : kinds) {
            for (std::size_t k = 0;; ++k) {
                auto item = container->image(kind, k);
                if (!item) break;
                for (std::uint8_t b : *item) sum += b;  // touches every byte the reader hands out
            }
            if (auto* e = container->findLast(kind)) sum += container->itemBytes(*e).size();
        }
        if (auto s = container->sceneScript()) sum += s->size();
        if (auto t = container->cropTable()) sum += t->size();
        if (auto m = container->music()) sum += m->size();
        if (sum == 0xFFFFFFFF) return 1;  // keeps the reads from being optimised away
    }
    return 0;
}
