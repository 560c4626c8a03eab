#include "player/FrameShapes.h"

#include "player/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace kalimo {
namespace {

constexpr std::uint16_t kWhite = 0xFFFF;
constexpr std::uint16_t kPhoto = toPixel565(0, 0, 255);
constexpr std::uint16_t kFrame = toPixel565(255, 0, 0);
constexpr std::uint32_t kFrameColour = 255;   // red
constexpr std::uint16_t kBeyond = toPixel565(0, 255, 0);

struct FrameShapes : ::testing::Test {
    std::unique_ptr<Surface> canvas = Surface::create(1024, 1024);
    std::unique_ptr<Surface> card = Surface::create(1000, 1000);

    void SetUp() override {
        canvas->setColorKey(Rgb{0, 0, 0});
        card->setColorKey(Rgb{255, 255, 255});
    }

    // A w×h photo on the card; the rest of the card is marked so that writes beyond w×h show.
    void draw(int w, int h, int n, int a, int b = 0, std::uint32_t colour = kFrameColour) {
        card->clearRaw(kBeyond);
        card->fillRect(Rect{0, 0, w, h}, kPhoto);
        ASSERT_EQ(drawFrameShapeOn(canvas.get(), card.get(), w, h, n, a, b, colour), 0);
        for (int y = 0; y < card->height(); ++y)
            for (int x = 0; x < card->width(); ++x)
                if (x >= w || y >= h) {
                    ASSERT_EQ(card->pixel(x, y), kBeyond) << x << "," << y;
                }
    }
    std::uint16_t at(int x, int y) const { return card->pixel(x, y); }
    int runInRow(int y, int x0, int dx, std::uint16_t pixel) const {
        int n = 0;
        for (int x = x0; x >= 0 && x < card->width() && at(x, y) == pixel; x += dx) ++n;
        return n;
    }
    int runInColumn(int x, int y0, int dy, std::uint16_t pixel) const {
        int n = 0;
        for (int y = y0; y >= 0 && y < card->height() && at(x, y) == pixel; y += dy) ++n;
        return n;
    }
};

TEST_F(FrameShapes, OvalOnA400x300CardWithLineWidth10) {
    draw(400, 300, 2, 10);
    EXPECT_EQ(at(200, 150), kPhoto);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {399, 0}, {0, 299}, {399, 299}, {40, 30}})
        EXPECT_EQ(at(x, y), kWhite) << x << "," << y;
    // The ring is 10 pixels wide where the axes cross it, the photo fills ellipse (10,10,390,290).
    EXPECT_EQ(runInRow(150, 0, 1, kFrame), 10);
    EXPECT_EQ(runInRow(150, 399, -1, kFrame), 10);
    EXPECT_EQ(runInColumn(200, 0, 1, kFrame), 10);
    EXPECT_EQ(runInColumn(200, 299, -1, kFrame), 10);
    EXPECT_EQ(at(10, 150), kPhoto);
    EXPECT_EQ(at(389, 150), kPhoto);
    EXPECT_EQ(at(200, 10), kPhoto);
    EXPECT_EQ(at(200, 289), kPhoto);
}

TEST_F(FrameShapes, ZeroLineWidthLeavesNoOutline) {
    for (int n : {2, 5, 7, 9, 22}) {
        draw(400, 300, n, 0);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) ASSERT_NE(at(x, y), kFrame) << "shape " << n << " at " << x << "," << y;
        EXPECT_EQ(at(200, 150), kPhoto) << n;
    }
}

TEST_F(FrameShapes, NumbersWithoutAShapeMakeTheCardTransparent) {
    for (int n : {14, 17, 20, 24, 255, -3}) {
        draw(300, 200, n, 10);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) ASSERT_EQ(at(x, y), kWhite) << "shape " << n << " at " << x << "," << y;
    }
}

TEST_F(FrameShapes, LineWidthIsScaledToTheDesignSquare) {
    // On a 500-pixel card a = 10 becomes 20 design units: 10 pixels again after the stretch.
    draw(500, 500, 9, 10);
    EXPECT_EQ(runInColumn(250, 0, 1, kWhite), 5);
    EXPECT_EQ(runInColumn(250, 5, 1, kFrame), 10);
    EXPECT_EQ(at(250, 15), kPhoto);
    EXPECT_EQ(runInRow(250, 5, 1, kFrame), 10);
    // On a 250-pixel card the same a is 40 design units, still 10 pixels.
    draw(250, 250, 9, 10);
    EXPECT_EQ(runInColumn(125, 2, 1, kFrame) + runInColumn(125, 3, 1, kFrame), 10 + 9);
}

TEST_F(FrameShapes, RoundedRectangleUsesAPenInsideTheCard) {
    draw(400, 300, 1, 0);   // width 0 still draws one pixel, square corners
    EXPECT_EQ(at(0, 0), kFrame);
    EXPECT_EQ(at(200, 0), kFrame);
    EXPECT_EQ(at(399, 150), kFrame);
    EXPECT_EQ(at(200, 299), kFrame);
    EXPECT_EQ(at(1, 1), kPhoto);
    EXPECT_EQ(at(398, 298), kPhoto);

    // b = 40 on a 400-pixel card is a 100×100 corner ellipse.
    draw(400, 300, 1, 5, 40);
    EXPECT_EQ(at(0, 0), kWhite);
    EXPECT_EQ(at(399, 299), kWhite);
    EXPECT_EQ(runInColumn(200, 0, 1, kFrame), 5);
    EXPECT_EQ(runInRow(150, 399, -1, kFrame), 5);
    EXPECT_EQ(at(200, 150), kPhoto);
    EXPECT_EQ(at(52, 52), kPhoto);   // inside the rounded corner
    EXPECT_EQ(at(8, 8), kWhite);
}

TEST_F(FrameShapes, HeartIsAUnionOfLobesAndPoint) {
    draw(1000, 1000, 4, 20);   // k = 20
    EXPECT_EQ(at(335, 335), kPhoto);   // left lobe
    EXPECT_EQ(at(640, 335), kPhoto);   // left lobe's ring but inside the right lobe
    EXPECT_EQ(at(30, 335), kFrame);    // left lobe's ring alone
    EXPECT_EQ(at(500, 800), kPhoto);   // the point
    EXPECT_EQ(at(500, 945), kFrame);   // tip circle below the inner figures
    EXPECT_EQ(at(10, 10), kWhite);
    EXPECT_EQ(at(100, 900), kWhite);
}

TEST_F(FrameShapes, ConcaveSquareSubtractsItsSideCircles) {
    draw(1000, 1000, 3, 20);
    EXPECT_EQ(at(500, 500), kPhoto);
    EXPECT_EQ(at(500, 20), kWhite);    // cut away by the top circle
    EXPECT_EQ(at(500, 105), kFrame);   // between the outer and the inner cut
    EXPECT_EQ(at(500, 130), kPhoto);
    EXPECT_EQ(at(20, 500), kWhite);
    EXPECT_EQ(at(105, 500), kFrame);
    EXPECT_EQ(at(5, 5), kWhite);
}

// Polygon vertices of the table, with the line width applied, for an independent even-odd check.
using Poly = std::vector<std::pair<double, double>>;

bool insideEvenOdd(const Poly& p, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        auto [xi, yi] = p[i];
        auto [xj, yj] = p[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

double distanceToEdges(const Poly& p, double x, double y) {
    double best = 1e9;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        auto [x1, y1] = p[j];
        auto [x2, y2] = p[i];
        const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - x1) * dx + (y - y1) * dy) / len2 : 0;
        t = std::fmax(0, std::fmin(1, t));
        best = std::fmin(best, std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)));
    }
    return best;
}

struct PolygonCase {
    int n;
    int k;
    Poly outer, inner;
};

std::vector<PolygonCase> polygonCases() {
    std::vector<PolygonCase> cases;
    for (int k : {30, 400}) {
        cases.push_back({5, k,
                         {{500, 10}, {710, 260}, {990, 380}, {850, 660}, {800, 990}, {500, 900}, {200, 990}, {150, 660}, {10, 380}, {290, 260}},
                         {{500, k + 10.0}, {710.0 - k, k / 2 + 260.0}, {990.0 - k, k / 2 + 380.0}, {850.0 - k, 660.0 - k / 2}, {800.0 - k, 990.0 - k},
                          {500, 900.0 - k}, {k + 200.0, 990.0 - k}, {k + 150.0, 660.0 - k / 2}, {k + 10.0, k / 2 + 380.0}, {k + 290.0, k / 2 + 260.0}}});
        cases.push_back({6, k,
                         {{500, 10}, {980, 350}, {880, 350}, {880, 980}, {120, 980}, {120, 350}, {10, 350}},
                         {{500, k + 10.0}, {980.0 - 3 * k, 350.0 - k}, {880.0 - k, 350.0 - k}, {880.0 - k, 980.0 - k}, {k + 120.0, 980.0 - k},
                          {k + 120.0, 350.0 - k}, {3 * k + 10.0, 350.0 - k}}});
        cases.push_back({10, k,
                         {{500, 10}, {790, 100}, {970, 350}, {970, 650}, {790, 900}, {500, 990}, {210, 900}, {30, 650}, {30, 350}, {210, 100}},
                         {{500, k + 10.0}, {790.0 - k, k + 100.0}, {970.0 - k, 350}, {970.0 - k, 650}, {790.0 - k, 900.0 - k}, {500, 990.0 - k},
                          {k + 210.0, 900.0 - k}, {k + 30.0, 650}, {k + 30.0, 350}, {k + 210.0, k + 100.0}}});
        cases.push_back({13, k,
                         {{144, 8}, {992, 138}, {860, 991}, {12, 860}},
                         {{k + 144.0, k + 8.0}, {992.0 - k, k + 138.0}, {860.0 - k, 991.0 - k}, {k + 12.0, 860.0 - k}}});
        cases.push_back({21, k,
                         {{11, 50}, {948, 8}, {990, 950}, {52, 993}},
                         {{k + 11.0, k + 50.0}, {948.0 - k, k + 8.0}, {990.0 - k, 950.0 - k}, {k + 52.0, 993.0 - k}}});
    }
    return cases;
}

TEST_F(FrameShapes, PolygonsAreFilledEvenOdd) {
    // k = 400 folds the inner star and house over themselves, where the fill rule decides.
    for (const PolygonCase& c : polygonCases()) {
        draw(1000, 1000, c.n, c.k);
        int checked = 0;
        for (int y = 3; y < 1000; y += 7) {
            for (int x = 3; x < 1000; x += 7) {
                const double px = x + 0.5, py = y + 0.5;
                if (distanceToEdges(c.outer, px, py) < 2 || distanceToEdges(c.inner, px, py) < 2) continue;
                const std::uint16_t want = insideEvenOdd(c.inner, px, py)   ? kPhoto
                                           : insideEvenOdd(c.outer, px, py) ? kFrame
                                                                            : kWhite;
                ASSERT_EQ(at(x, y), want) << "shape " << c.n << " k " << c.k << " at " << x << "," << y;
                ++checked;
            }
        }
        EXPECT_GT(checked, 15000);
    }
}

TEST_F(FrameShapes, WhiteFrameColourIsTransparentAndBlackKeepsThePhoto) {
    draw(400, 300, 2, 10, 0, 0xFFFFFF);
    EXPECT_EQ(at(3, 150), kWhite);
    draw(400, 300, 2, 10, 0, 0);
    EXPECT_EQ(at(3, 150), kPhoto);
    EXPECT_EQ(at(0, 0), kWhite);
}

TEST_F(FrameShapes, MissingSurfacesAndEmptyCardsAreRefused) {
    EXPECT_LT(drawFrameShapeOn(nullptr, card.get(), 100, 100, 2, 5, 0, kFrameColour), 0);
    EXPECT_LT(drawFrameShapeOn(canvas.get(), nullptr, 100, 100, 2, 5, 0, kFrameColour), 0);
    EXPECT_LT(drawFrameShapeOn(canvas.get(), card.get(), 0, 100, 5, 5, 0, kFrameColour), 0);
    // Huge line widths and parameters stay inside the card and the canvas.
    draw(7, 5, 5, 255, 255);
    draw(1000, 1000, 1, 100000, 100000);
    draw(1000, 1000, 7, -100000, 0);
}

}  // namespace
}  // namespace kalimo
