#include "platform/JpegSize.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kalimo::platform {
namespace {

// libjpeg's default error handler calls exit(); this one jumps back to the caller instead.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr, int) {}  // warnings about damaged data are not for the user

// Reads the header from a source set up by `attach`. Only plain C objects live between setjmp
// and the possible longjmp.
template <typename Attach>
bool readHeader(Attach attach, ImageSize& size) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    attach(&info);
    bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (ok) size = ImageSize{int(info.image_width), int(info.image_height)};
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace

std::optional<ImageSize> jpegSize(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return std::nullopt;
    ImageSize result;
    auto attach = [&](jpeg_decompress_struct* info) {
        jpeg_mem_src(info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    };
    if (!readHeader(attach, result)) return std::nullopt;
    return result;
}

std::optional<ImageSize> jpegSize(const std::filesystem::path& file) {
    const int fd = openRegularFile(file);
    if (fd < 0) return std::nullopt;
    FILE* in = ::fdopen(fd, "rb");
    if (!in) {
        ::close(fd);
        return std::nullopt;
    }
    ImageSize result;
    bool ok = readHeader([&](jpeg_decompress_struct* info) { jpeg_stdio_src(info, in); }, result);
    std::fclose(in);
    if (!ok) return std::nullopt;
    return result;
}

}  // namespace kalimo::platform
