#include "platform/HeifCodec.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace kalimo::heif {

namespace {

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;
using Image = std::unique_ptr<heif_image, ImageFree>;

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// The container opened and its primary picture found; the data must outlive both.
bool open(const std::uint8_t* data, std::size_t size, int maxSide, Context& context, Handle& handle,
          std::string* error) {
    if (!looksLikeHeif(data, size)) return fail(error, "not a HEIF file");
    context.reset(heif_context_alloc());
    if (!context) return fail(error, "not enough memory to decode");
    heif_context_set_maximum_image_size_limit(context.get(), maxSide);
    heif_error e = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (e.code != heif_error_Ok) return fail(error, std::string("damaged HEIF file: ") + e.message);
    heif_image_handle* h = nullptr;
    e = heif_context_get_primary_image_handle(context.get(), &h);
    handle.reset(h);
    if (e.code != heif_error_Ok || !h) return fail(error, std::string("HEIF file without a picture: ") + e.message);
    return true;
}

}  // namespace

bool looksLikeHeif(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 16 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
    const std::size_t box = (std::size_t(data[0]) << 24) | (std::size_t(data[1]) << 16) |
                            (std::size_t(data[2]) << 8) | std::size_t(data[3]);
    if (box < 16 || box > size) return false;
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    // The major brand, then the compatible brands after the minor version.
    for (std::size_t at = 8; at + 4 <= box; at += (at == 8 ? 8 : 4))
        for (const char* brand : brands)
            if (std::memcmp(data + at, brand, 4) == 0) return true;
    return false;
}

bool readSize(const std::uint8_t* data, std::size_t size, int& width, int& height, std::string* error) {
    Context context;
    Handle handle;
    if (!open(data, size, 1 << 30, context, handle, error)) return false;
    width = heif_image_handle_get_width(handle.get());
    height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0) return fail(error, "HEIF picture without a size");
    return true;
}

bool decode(const std::uint8_t* data, std::size_t size, int maxSide, int& width, int& height,
            std::vector<std::uint8_t>& rgb, std::string* error) {
    Context context;
    Handle handle;
    if (!open(data, size, maxSide, context, handle, error)) return false;
    const int w = heif_image_handle_get_width(handle.get());
    const int h = heif_image_handle_get_height(handle.get());
    const int rawW = heif_image_handle_get_ispe_width(handle.get());
    const int rawH = heif_image_handle_get_ispe_height(handle.get());
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide || rawW > maxSide || rawH > maxSide)
        return fail(error, "picture too large or without a size");
    heif_image* decoded = nullptr;
    const heif_error e =
        heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
    Image image(decoded);
    if (e.code != heif_error_Ok || !image) return fail(error, std::string("damaged HEIF picture: ") + e.message);
    const int iw = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int ih = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || iw <= 0 || ih <= 0 || iw > maxSide || ih > maxSide || stride < iw * 3)
        return fail(error, "damaged HEIF picture");
    rgb.resize(std::size_t(iw) * std::size_t(ih) * 3);
    for (int y = 0; y < ih; ++y)
        std::memcpy(rgb.data() + std::size_t(y) * std::size_t(iw) * 3, plane + std::size_t(y) * std::size_t(stride),
                    std::size_t(iw) * 3);
    width = iw;
    height = ih;
    return true;
}

std::vector<std::uint8_t> readExif(const std::uint8_t* data, std::size_t size, std::size_t maxBytes) {
    Context context;
    Handle handle;
    if (!open(data, size, 1 << 30, context, handle, nullptr)) return {};
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) < 1) return {};
    const std::size_t length = heif_image_handle_get_metadata_size(handle.get(), id);
    if (length < 4 || length > maxBytes) return {};
    std::vector<std::uint8_t> block(length);
    if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok) return {};
    // The block begins with the distance from its fifth byte to the TIFF header.
    const std::size_t skip = (std::size_t(block[0]) << 24) | (std::size_t(block[1]) << 16) |
                             (std::size_t(block[2]) << 8) | std::size_t(block[3]);
    if (skip > length - 4) return {};
    block.erase(block.begin(), block.begin() + std::ptrdiff_t(4 + skip));
    return block;
}

}  // namespace kalimo::heif
