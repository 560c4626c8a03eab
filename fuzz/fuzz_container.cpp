// Album container reader on arbitrary bytes: every verification mode, then every lookup.
#include "formats/AlbumContainer.h"

#include <cstddef>
#include <cstdint>

using namespace kalimo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ContainerType types[] = {ContainerType::Template, ContainerType::Album, ContainerType::NetworkTemplate,
                                   ContainerType::NetworkAlbum};
    const ItemKind kinds[] = {ItemKind::Animation,    ItemKind::Background,       ItemKind::Frame,
                              ItemKind::SceneScript,  ItemKind::Photo,            ItemKind::CropTable,
                              ItemKind::Music,        ItemKind::NetworkPhoto,     ItemKind::NetworkCropTable,
                              ItemKind::NetworkMp3,   ItemKind::NetworkWav};
    for (ContainerType type : types) {
        auto container = AlbumContainer::parse(Bytes(data, data + size), type);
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
