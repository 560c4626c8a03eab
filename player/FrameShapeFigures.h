#pragma once
// The outlines of the frame shapes: an outer figure painted in the frame colour and an inner
// figure painted black, each a union of paths.

#include <QPainterPath>

#include <vector>

namespace kalimo {

struct FrameShapeFigures {
    bool known = false;        // false: the number names no shape, nothing is painted
    bool pixelSpace = false;   // true: drawn at the card's size; false: in the 1000×1000 design square
    std::vector<QPainterPath> outer;   // union, frame colour
    std::vector<QPainterPath> inner;   // union, black
};

// Figures of shape n for a w×h card with line width k and second parameter b2, both already in
// the shape's units.
FrameShapeFigures frameShapeFigures(int n, int w, int h, int k, int b2);

}  // namespace kalimo
