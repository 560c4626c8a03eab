#pragma once
// The few EXIF fields the photo tools carry over (date taken, camera make and model, orientation):
// a reader of the TIFF structure that holds them and of the places photos keep it (JPEG APP1,
// PNG "eXIf", WebP "EXIF"), and the minimal APP1 segment written into converted photos. The
// input is a user's file: every offset is checked and the reader visits at most two directories.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kalimo::exif {

struct PhotoExif {
    std::string dateTaken;  // DateTimeOriginal, "YYYY:MM:DD HH:MM:SS"; empty when missing or not a date
    std::string dateTime;   // DateTime (the file's last change), same form
    std::string make;       // printable ASCII, at most kMaxTextLength
    std::string model;
    int orientation = 1;    // 1 … 8; 1 when missing or out of range

    // DateTimeOriginal, else DateTime: what the album orders by.
    const std::string& date() const { return dateTaken.empty() ? dateTime : dateTaken; }
    bool hasFields() const { return !dateTaken.empty() || !dateTime.empty() || !make.empty() || !model.empty(); }
};

inline constexpr std::size_t kMaxTextLength = 64;

// A TIFF structure ("II*\0" or "MM\0*" and what follows): IFD0 and its EXIF directory. Fields
// that cannot be read are left empty; nothing is ever read outside `tiff`.
PhotoExif readTiff(std::span<const std::uint8_t> tiff);

// The TIFF structure of a JPEG's APP1 "Exif" segment (segments before the picture data only), of
// a PNG's "eXIf" chunk (chunks before the picture data) or of a WebP's "EXIF" chunk; empty when
// there is none.
std::span<const std::uint8_t> jpegExifBlock(std::span<const std::uint8_t> jpeg);
std::span<const std::uint8_t> pngExifBlock(std::span<const std::uint8_t> png);
std::span<const std::uint8_t> webpExifBlock(std::span<const std::uint8_t> webp);

// A block that begins with "Exif\0\0" (as some writers store it) without those six bytes.
std::span<const std::uint8_t> skipExifHeader(std::span<const std::uint8_t> block);

// The "YYYY:MM:DD HH:MM:SS" form of an EXIF date ("-" or "/" between the date's parts accepted,
// trailing blanks and NULs ignored); empty when the text is no date (all zeros, month 13, …).
std::string normalizeDate(std::string_view text);

// The complete APP1 segment (marker, length, "Exif\0\0", TIFF) with DateTimeOriginal, DateTime,
// Make and Model as far as they are set: no orientation (the pixels are upright) and no
// thumbnail. Empty when no field is set.
std::vector<std::uint8_t> makeApp1(const PhotoExif& fields);

// Puts the segment into a JPEG right after SOI (and after a JFIF APP0 segment, which must come
// first). False, the JPEG unchanged, when it does not begin with SOI or the segment is empty.
bool insertApp1(std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& app1);

}  // namespace kalimo::exif
