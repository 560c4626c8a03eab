#include "player/CropFit.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(CropFitTest, Cases) {
    struct Case {
        int w, h;
        Rect16 crop;
        bool vertical;
        Rect16 expected;
    };
    const Case cases[] = {
        // A square crop on a portrait photo widened to 3:4 around its centre (288, 382).
        {300, 400, {38, 132, 500, 500}, true, {38, 49, 500, 666}},
        // Square card: the crop as it is when it is large enough, else the card's size.
        {200, 200, {100, 100, 300, 300}, false, {100, 100, 300, 300}},
        {400, 400, {100, 100, 300, 300}, false, {50, 50, 400, 400}},
        // Landscape card: widened from the crop's height, then cut back to the photo's width.
        {400, 300, {0, 0, 1024, 768}, false, {0, 96, 1024, 576}},
        // Too wide for a portrait photo: narrowed to 576 with the proportions kept.
        {800, 300, {0, 0, 576, 768}, true, {0, 240, 576, 288}},
        // Pushed back inside at the right and bottom edges.
        {100, 100, {1000, 700, 50, 50}, false, {924, 668, 100, 100}},
        // Nothing to fit.
        {0, 100, {0, 0, 100, 100}, false, {0, 0, 0, 0}},
        {100, 100, {0, 0, 0, 100}, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cropFit(c.w, c.h, c.crop, c.vertical), c.expected)
            << c.w << "x" << c.h << " crop " << c.crop.x << "," << c.crop.y << "," << c.crop.w << "," << c.crop.h;
    }
}

TEST(CropFitTest, ResultStaysInsideThePhoto) {
    for (int w = 50; w <= 800; w += 125)
        for (int h = 50; h <= 800; h += 125)
            for (int v = 0; v < 2; ++v) {
                const Rect16 r = cropFit(w, h, Rect16{-300, 900, 2000, 30}, v == 1);
                EXPECT_GE(r.x, 0);
                EXPECT_GE(r.y, 0);
                EXPECT_LE(r.x + r.w, v ? 576 : 1024);
                EXPECT_LE(r.y + r.h, 768);
            }
}

}  // namespace
}  // namespace kalimo
