#include "platform/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace kalimo::jpeg {

namespace {

// A progressive file can ask for thousands of scans over the same data; this bounds the work.
constexpr int kMaxScans = 500;
constexpr long kMaxLibraryMemory = 1024L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about the data itself mean a damaged picture (grey blocks, a cut-off bottom): refuse it.
// Warnings about metadata are harmless.
void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    switch (cinfo->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_ICC:
        cinfo->err->num_warnings++;
        return;
    default:
        errorExit(cinfo);
    }
}

void outputMessage(j_common_ptr) {}  // never print to stderr

void progress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many progressive scans");
        std::longjmp(err->jump, 1);
    }
}

void setError(std::string* error, const char* text) {
    if (error) *error = text;
}

void installErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputMessage;
    err.message[0] = 0;
}

// What the library takes for one decode, from the header: with several scans (progressive) every
// coefficient of the picture is kept until the last scan, a block of 64 two-byte values per 8×8
// samples of each component; besides, a few rows of blocks per component for the sample and
// colour conversion buffers.
std::uint64_t decoderMemory(j_decompress_ptr cinfo) {
    std::uint64_t bytes = 0;
    const bool wholeImage = jpeg_has_multiple_scans(cinfo) || cinfo->buffered_image;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& comp = cinfo->comp_info[c];
        const std::uint64_t h = std::uint64_t(std::max(comp.h_samp_factor, 1));
        const std::uint64_t v = std::uint64_t(std::max(comp.v_samp_factor, 1));
        const std::uint64_t across = (std::uint64_t(comp.width_in_blocks) + h - 1) / h * h;
        const std::uint64_t down = (std::uint64_t(comp.height_in_blocks) + v - 1) / v * v;
        if (wholeImage) bytes += across * down * sizeof(JBLOCK);
        bytes += across * 8 * std::uint64_t(std::max(cinfo->max_v_samp_factor, 1)) * 8 * 4;
    }
    return bytes + std::uint64_t(cinfo->output_width) * 4 * 16 + (1u << 20);
}

// Everything between setjmp and the possible longjmp uses only trivially destructible locals; the
// buffers live in the caller's frame.
bool decodeInner(j_decompress_ptr cinfo, ErrorManager& err, jpeg_progress_mgr& prog, const std::uint8_t* data,
                 std::size_t size, DecodedImage& out, const DecodeOptions& options, std::vector<std::uint8_t>& row,
                 std::string* error) {
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(cinfo);
        if (error) *error = std::string("JPEG error: ") + err.message;
        return false;
    }
    cinfo->err = &err.pub;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = kMaxLibraryMemory;
    prog.progress_monitor = progress;
    cinfo->progress = &prog;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    const long long w = cinfo->image_width, h = cinfo->image_height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
        jpeg_destroy_decompress(cinfo);
        setError(error, "JPEG picture too large");
        return false;
    }
    out.width = int(w);
    out.height = int(h);
    if (options.maxWidth <= 0 && options.maxHeight <= 0) {  // only the size was wanted
        jpeg_destroy_decompress(cinfo);
        return true;
    }
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(cinfo);
    const int outW = int(cinfo->output_width), comps = cinfo->output_components;
    if (comps != 3 && comps != 4) {
        jpeg_destroy_decompress(cinfo);
        setError(error, "JPEG colour layout not supported");
        return false;
    }
    const int keepW = std::clamp(options.maxWidth, 0, outW);
    const int keepH = std::clamp(options.maxHeight, 0, int(cinfo->output_height));
    out.keptWidth = keepW;
    out.keptHeight = keepH;
    out.rgb.assign(std::size_t(keepW) * 3 * std::size_t(keepH), 0);
    row.resize(std::size_t(outW) * std::size_t(comps));
    while (int(cinfo->output_scanline) < keepH) {
        JSAMPROW rows[1] = {row.data()};
        const int y = int(cinfo->output_scanline);
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) break;
        std::uint8_t* dst = out.rgb.data() + std::size_t(y) * std::size_t(keepW) * 3;
        if (comps == 3) {
            std::memcpy(dst, row.data(), std::size_t(keepW) * 3);
        } else {
            // Adobe writes CMYK inverted: the stored values are already 255 - ink.
            for (int x = 0; x < keepW; ++x) {
                const unsigned k = row[std::size_t(x) * 4 + 3];
                for (int c = 0; c < 3; ++c) dst[x * 3 + c] = std::uint8_t(row[std::size_t(x) * 4 + std::size_t(c)] * k / 255);
            }
        }
    }
    if (int(cinfo->output_scanline) < keepH) {
        jpeg_destroy_decompress(cinfo);
        setError(error, "JPEG data ends early");
        return false;
    }
    // The rows below the kept part are not needed; abort rather than decode them.
    jpeg_destroy_decompress(cinfo);
    return true;
}

constexpr int kRowBatch = 8;

bool decodeRowsInner(j_decompress_ptr cinfo, ErrorManager& err, jpeg_progress_mgr& prog, const std::uint8_t* data,
                     std::size_t size, RowSink& sink, std::vector<std::uint8_t>& rows,
                     std::vector<std::uint8_t>& rgb, std::string* error) {
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(cinfo);
        if (error) *error = std::string("JPEG error: ") + err.message;
        return false;
    }
    cinfo->err = &err.pub;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = kMaxLibraryMemory;
    prog.progress_monitor = progress;
    cinfo->progress = &prog;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    const long long w = cinfo->image_width, h = cinfo->image_height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
        jpeg_destroy_decompress(cinfo);
        setError(error, "JPEG picture too large");
        return false;
    }
    if (!sink.begin(int(w), int(h))) {
        jpeg_destroy_decompress(cinfo);
        setError(error, "stopped");
        return false;
    }
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo->dct_method = JDCT_ISLOW;
    const int reduction = sink.reduction();
    if (reduction == 2 || reduction == 4 || reduction == 8) {
        cinfo->scale_num = 1;
        cinfo->scale_denom = unsigned(reduction);
    }
    jpeg_calc_output_dimensions(cinfo);
    const std::uint64_t need = decoderMemory(cinfo);
    if (!sink.admit(need)) {
        jpeg_destroy_decompress(cinfo);
        setError(error, kNotEnoughMemory);
        return false;
    }
    // The decoder is held to the estimate (with room for what it leaves out): a picture that
    // needs more fails cleanly instead of taking memory nobody counted.
    cinfo->mem->max_memory_to_use = long(std::min<std::uint64_t>(std::uint64_t(kMaxLibraryMemory), need * 2 + (16u << 20)));
    jpeg_start_decompress(cinfo);
    const int outW = int(cinfo->output_width), outH = int(cinfo->output_height), comps = cinfo->output_components;
    const bool sizeOk = cinfo->scale_denom == 1 ? outW == w && outH == h : outW > 0 && outH > 0 && outW <= w && outH <= h;
    if ((comps != 3 && comps != 4) || !sizeOk) {
        jpeg_destroy_decompress(cinfo);
        setError(error, "JPEG colour layout not supported");
        return false;
    }
    if (cinfo->scale_denom != 1 && !sink.reduced(outW, outH)) {
        jpeg_destroy_decompress(cinfo);
        setError(error, "stopped");
        return false;
    }
    const std::size_t stride = std::size_t(outW) * std::size_t(comps);
    rows.resize(stride * kRowBatch);
    if (comps == 4) rgb.resize(std::size_t(outW) * 3);
    while (int(cinfo->output_scanline) < outH) {
        JSAMPROW batch[kRowBatch];
        for (int i = 0; i < kRowBatch; ++i) batch[i] = rows.data() + stride * std::size_t(i);
        const int first = int(cinfo->output_scanline);
        const int got = int(jpeg_read_scanlines(cinfo, batch, kRowBatch));
        if (got <= 0) break;
        for (int i = 0; i < got; ++i) {
            const std::uint8_t* src = batch[i];
            if (comps == 4) {
                for (int x = 0; x < outW; ++x) {
                    const unsigned k = src[std::size_t(x) * 4 + 3];
                    for (int c = 0; c < 3; ++c)
                        rgb[std::size_t(x) * 3 + std::size_t(c)] = std::uint8_t(src[std::size_t(x) * 4 + std::size_t(c)] * k / 255);
                }
                src = rgb.data();
            }
            sink.row(first + i, src);
        }
    }
    if (int(cinfo->output_scanline) < outH) {
        jpeg_destroy_decompress(cinfo);
        setError(error, "JPEG data ends early");
        return false;
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

bool encodeInner(j_compress_ptr cinfo, ErrorManager& err, const std::uint8_t* pixels, int width, int height,
                 std::ptrdiff_t rowStride, PixelOrder order, int quality, bool progressive, unsigned char** buffer,
                 unsigned long* length, std::string* error) {
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(cinfo);
        if (error) *error = std::string("JPEG error: ") + err.message;
        return false;
    }
    cinfo->err = &err.pub;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, length);
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = order == PixelOrder::Bgr ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, std::clamp(quality, 1, 100), TRUE);
    if (progressive) jpeg_simple_progression(cinfo);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(pixels + std::ptrdiff_t(cinfo->next_scanline) * rowStride)};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

}  // namespace

bool decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string* error,
            const DecodeOptions& options) {
    out = DecodedImage{};
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        setError(error, "not a JPEG file");
        return false;
    }
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    installErrors(err);
    jpeg_progress_mgr prog;
    std::memset(&prog, 0, sizeof prog);
    std::vector<std::uint8_t> row;
    const bool ok = decodeInner(&cinfo, err, prog, data, size, out, options, row, error);
    if (!ok) out = DecodedImage{};
    return ok;
}

bool decodeRows(const std::uint8_t* data, std::size_t size, RowSink& sink, std::string* error) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        setError(error, "not a JPEG file");
        return false;
    }
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    installErrors(err);
    jpeg_progress_mgr prog;
    std::memset(&prog, 0, sizeof prog);
    std::vector<std::uint8_t> rows, rgb;
    return decodeRowsInner(&cinfo, err, prog, data, size, sink, rows, rgb, error);
}

namespace {

// The orientation tag (0x0112) of IFD0 in a TIFF block; 1 when absent or unreadable.
int tiffOrientation(const std::uint8_t* t, std::size_t n) {
    if (n < 8) return 1;
    bool little;
    if (t[0] == 'I' && t[1] == 'I') little = true;
    else if (t[0] == 'M' && t[1] == 'M') little = false;
    else return 1;
    auto u16 = [&](std::size_t at) -> unsigned {
        return little ? unsigned(t[at]) | unsigned(t[at + 1]) << 8 : unsigned(t[at]) << 8 | unsigned(t[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16
                      : std::uint32_t(u16(at)) << 16 | std::uint32_t(u16(at + 2));
    };
    if (u16(2) != 42) return 1;
    const std::uint32_t ifd = u32(4);
    if (ifd < 8 || ifd > n - 2) return 1;
    const unsigned count = u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t e = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        if (e + 12 > n) return 1;
        if (u16(e) != 0x0112) continue;
        if (u16(e + 2) != 3 || u32(e + 4) < 1) return 1;  // SHORT, value stored in place
        const unsigned v = u16(e + 8);
        return v >= 1 && v <= 8 ? int(v) : 1;
    }
    return 1;
}

}  // namespace

int readOrientation(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
    std::size_t at = 2;
    // Markers up to the first scan; each segment's length is checked against the data.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return 1;
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // picture data or end: no EXIF before it
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size) return 1;
        const std::uint8_t* body = data + at + 4;
        const std::size_t bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return tiffOrientation(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return 1;
}

bool readSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    DecodedImage img;
    DecodeOptions opts;
    opts.maxWidth = 0;
    opts.maxHeight = 0;
    if (!decode(data, size, img, nullptr, opts)) return false;
    width = img.width;
    height = img.height;
    return true;
}

bool encode(const std::uint8_t* pixels, int width, int height, std::ptrdiff_t rowStride, PixelOrder order,
            int quality, std::vector<std::uint8_t>& out, std::string* error, bool progressive) {
    out.clear();
    if (!pixels || width <= 0 || height <= 0 || width > 65500 || height > 65500) {
        setError(error, "nothing to encode");
        return false;
    }
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    installErrors(err);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    const bool ok = encodeInner(&cinfo, err, pixels, width, height, rowStride, order, quality, progressive, &buffer, &length, error);
    if (ok && buffer) out.assign(buffer, buffer + length);
    std::free(buffer);
    return ok && !out.empty();
}

}  // namespace kalimo::jpeg
