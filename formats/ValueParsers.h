#pragma once
// The composite values of scene scripts and crop tables: byte lists ("3,5,7"), quads of four
// numbers ("38,132,500,500" or "38.132.500.500"), quints of five, paths made of several quads or
// quints, and comma fields. None of them fails: missing numbers read as 0.

#include "formats/SceneModel.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kalimo {

using Quint = std::array<std::int16_t, 5>;

// Decimal numbers separated by ',' or '.', blanks and tabs ignored. Fills `out` with up to
// out.size() numbers (low 8 bits each); the list ends early at an empty element or at the end of
// the text, and the rest of `out` is 0. Returns how many numbers were read.
int parseByteList(std::string_view text, std::span<std::uint8_t> out);

// Number of leading non-zero entries: the length of a byte list.
std::uint8_t leadingNonZero(std::span<const std::uint8_t> list);

// Quad `index` of the text (numbers 4·index … 4·index+3; numbers beyond the text are 0), low 16
// bits each. With addOffset the offset is added to the first two numbers unless the text is empty.
Quad parseQuad(std::string_view text, int index = 0, bool addOffset = false, int offsetX = 0,
               int offsetY = 0);
// Quint `index` of the text (numbers 5·index … 5·index+4).
Quint parseQuint(std::string_view text, int index = 0);

Rect16 toRect(const Quad& q);
// A path of kPathPoints quads, each with the offset (unless the text is empty).
PathPoints parsePath(std::string_view text, bool addOffset, int offsetX, int offsetY);
// An alpha path of kPathPoints quints {step, start, end, startAlpha, limit}.
AlphaPath parseAlphaPath(std::string_view text);

// Field n (1-based) of a comma-separated text, with every character of `decodeSet` turned into a
// comma afterwards (the same rule as command-line fields).
std::string commaField(std::string_view text, int n, std::string_view decodeSet = ".*");

}  // namespace kalimo
