#pragma once
// Reading a user's photo whatever its format: JPEG through the streaming JPEG decoder; PNG, BMP,
// TIFF and WebP through Qt's image readers; HEIC / HEIF through libheif. The format is told by
// the file's first bytes, not by its name. Every path checks the pixel size from the header
// before it decodes and asks the sink for the memory it will take, as the JPEG path does.

#include "formats/PhotoExif.h"
#include "platform/JpegCodec.h"

#include <cstdint>
#include <span>
#include <string>

namespace kalimo {

enum class PhotoFormat { Unknown, Jpeg, Png, Bmp, Tiff, WebP, Heif };

PhotoFormat sniffPhotoFormat(std::span<const std::uint8_t> data);

// The EXIF orientation the caller must still apply to the rows decodePhotoRows hands over: the
// JPEG's own for a JPEG (its rows come as stored), 1 for every other format (those come upright).
int pendingOrientation(std::span<const std::uint8_t> data);

// Streams the photo's rows into `sink` (RowSink's contract: begin with the size, admit the
// decoder's memory, then the rows). A photo of no format read here fails with kNotAPhoto.
inline constexpr char kNotAPhoto[] = "unknown picture format";
bool decodePhotoRows(std::span<const std::uint8_t> data, jpeg::RowSink& sink, std::string* error = nullptr);

// The date taken, camera and orientation of a photo of any format read here, from its EXIF
// block; empty fields when it has none or it cannot be read.
exif::PhotoExif readPhotoExif(std::span<const std::uint8_t> data);

// The upright size from the header alone (EXIF orientation applied); false when unreadable.
bool readUprightPhotoSize(std::span<const std::uint8_t> data, int& width, int& height);

// Photo file names the tools read, compared without regard to letter case: .jpg, .jpeg, .png,
// .bmp, .tif, .tiff, .webp, .heic, .heif.
bool hasPhotoExtension(const std::string& name);
// Names of pictures the tools do not read (.gif, raw camera files, …): listed as unsupported.
bool hasOtherPictureExtension(const std::string& name);

}  // namespace kalimo
