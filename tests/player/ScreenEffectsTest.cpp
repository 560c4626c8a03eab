// Screen effects: the flight's set-up, each motion, re-entry at the far edge, and the keyed and
// blended drawing of sprites cut at the output's edges.

#include "player/OffscreenDisplay.h"
#include "player/PixelOps.h"
#include "player/PlayerEngine.h"
#include "player/ScreenEffects.h"
#include "player/ParticleSheet.h"
#include "player/Surface.h"

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace kalimo {
namespace {

using test::offscreenDisplay;

constexpr std::uint16_t kGrey = toPixel565(100, 110, 120);

// A sheet whose every pixel tells where it came from; the middle of each cell is black (the key).
std::uint16_t sheetPixel(int x, int y) {
    const int cx = x % kParticleSize, cy = y % kParticleSize;
    if (cx >= 15 && cx < 25 && cy >= 15 && cy < 25) return 0;
    return std::uint16_t(((x * 7 + y * 13) % 0xFFFE) + 1);
}

// Which particle sheet a show gets: none (no surfaces at all), the coded one, or the program's.
enum class Sheet { None, Coded, Real };

struct Show {
    std::unique_ptr<SceneModel> model = std::make_unique<SceneModel>();
    PlayerSettings settings;
    std::unique_ptr<PlayerEngine> engine;

    Show(int w, int h, int effect, bool alpha, std::uint32_t seed = 1, Sheet kind = Sheet::Coded) {
        settings.outputWidth = w;
        settings.outputHeight = h;
        settings.screenEffect = effect;
        settings.hardwareEffects = alpha;
        EngineOptions options;
        options.seed = seed;
        engine = std::make_unique<PlayerEngine>(*model, settings, options);
        if (kind == Sheet::None) {
            setupParticles(*engine);
            return;
        }
        if (engine->initDisplay(offscreenDisplay) != 0) {
            ADD_FAILURE() << "display";
            return;
        }
        Surface* sheet = engine->pool().startPicture();
        if (kind == Sheet::Coded) {
            for (int y = 0; y < sheet->height(); ++y)
                for (int x = 0; x < sheet->width(); ++x) sheet->setPixel(x, y, sheetPixel(x, y));
        } else {
            EXPECT_EQ(loadParticleSheet(*engine), kSurfaceOk);
        }
        composition()->clearRaw(kGrey);
        setupParticles(*engine);
    }
    Surface* composition() { return engine->pool().composition(); }
    ParticleFlight& flight() { return engine->state().particles; }
    // Leaves one particle, standing at (x, y) for its first step.
    Particle& only(int x, int y, int kind = 1, int column = 0, int alpha = 255) {
        flight().count = 1;
        Particle& p = flight().particles[0];
        p = Particle{};
        p.kind = std::uint8_t(kind);
        p.column = column;
        p.originX = x;
        p.originY = y;
        p.distance = 79;
        p.speed = 1.0;
        p.angle = 90;
        p.alpha = std::uint8_t(alpha);
        return p;
    }
};

Particle particle(int motion, int angle, double speed, int sway, int x, int y, int distance = 79) {
    Particle p;
    p.kind = 1;
    p.motion = motion;
    p.angle = angle;
    p.speed = speed;
    p.sway = std::uint8_t(sway);
    p.originX = p.x = x;
    p.originY = p.y = y;
    p.distance = distance;
    return p;
}

// ---- set-up ------------------------------------------------------------------------------------

TEST(ScreenEffects, EffectListNamesNoneRandomThenTheKinds) {
    EXPECT_STREQ(kScreenEffectNames[0], "无");
    EXPECT_STREQ(kScreenEffectNames[1], "随机");
    EXPECT_STREQ(kScreenEffectNames[2], "雪花");
    EXPECT_STREQ(kScreenEffectNames[16], "热带鱼");
}

TEST(ScreenEffects, SetUpGivesEachEffectItsKindMotionFamilyAndRanges) {
    const int w = 1366, h = 768, cw = w / 6 + 1, ch = h / 5 + 1;
    for (int effect = 2; effect <= 16; ++effect) {
        Show show(w, h, effect, false, std::uint32_t(effect * 31), Sheet::None);
        const int kind = effect - 1;
        ASSERT_EQ(show.flight().count, 30) << effect;
        const int motion = show.flight().particles[0].motion;
        const std::set<int> family = isRisingKind(kind) ? std::set<int>{2, 4, 5} : std::set<int>{0, 1, 3};
        EXPECT_TRUE(family.count(motion)) << "effect " << effect << " motion " << motion;
        for (int i = 0; i < 30; ++i) {
            const Particle& p = show.flight().particles[std::size_t(i)];
            SCOPED_TRACE(testing::Message() << "effect " << effect << " particle " << i);
            EXPECT_EQ(p.kind, kind);
            EXPECT_EQ(p.motion, motion);
            static const int lo[6] = {70, 150, 250, 30, 300, 210}, span[6] = {15, 20, 15, 40, 40, 40};
            EXPECT_GE(p.angle, lo[motion]);
            EXPECT_LT(p.angle, lo[motion] + span[motion]);
            EXPECT_GE(p.column, 0);
            EXPECT_LE(p.column, 9);
            EXPECT_GE(p.distance, 20);
            EXPECT_LE(p.distance, 79);
            EXPECT_GE(p.speed, 0.49);
            EXPECT_LE(p.speed, 1.91);
            EXPECT_GE(p.alpha, 35);
            EXPECT_LE(p.alpha, 254);
            EXPECT_LE(p.sway, 1);
            // Spread over the output: column band i mod 7, row band i mod 6.
            EXPECT_GE(p.x, cw * (i % 7));
            EXPECT_LT(p.x, cw * (i % 7 + 1));
            EXPECT_GE(p.y, ch * (i % 6));
            EXPECT_LT(p.y, ch * (i % 6 + 1));
            EXPECT_EQ(p.originX, p.x);
            EXPECT_EQ(p.originY, p.y);
        }
    }
}

TEST(ScreenEffects, RandomEffectDrawsOneKindPerAlbumWithinTheSheet) {
    std::set<int> kinds, fallingMotions, risingMotions;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        Show show(1024, 768, kScreenEffectRandom, false, seed, Sheet::None);
        ASSERT_EQ(show.flight().count, 30);
        const int kind = show.flight().particles[0].kind;
        ASSERT_GE(kind, 1);
        ASSERT_LE(kind, 15);
        for (const Particle& p : show.flight().particles) ASSERT_EQ(p.kind, kind);
        kinds.insert(kind);
        (isRisingKind(kind) ? risingMotions : fallingMotions).insert(show.flight().particles[0].motion);
    }
    EXPECT_EQ(kinds.size(), 15u);
    EXPECT_EQ(fallingMotions, (std::set<int>{0, 1, 3}));
    EXPECT_EQ(risingMotions, (std::set<int>{2, 4, 5}));
}

TEST(ScreenEffects, NoEffectAndValuesOutsideTheListLeaveTheFrameAlone) {
    for (int effect : {0, -1, 17, 200}) {
        Show show(1024, 768, effect, true);
        EXPECT_EQ(show.flight().count, 0) << effect;
        const std::mt19937 before = show.engine->random();
        for (int i = 0; i < 50; ++i) drawParticles(*show.engine);
        EXPECT_TRUE(show.engine->random() == before) << "no random number drawn for effect " << effect;
        for (int y = 0; y < 768; y += 7)
            for (int x = 0; x < 1024; x += 5) ASSERT_EQ(show.composition()->pixel(x, y), kGrey) << effect;
    }
}

TEST(ScreenEffects, SameSeedSameFlight) {
    Show a(1280, 800, kScreenEffectRandom, true, 42), b(1280, 800, kScreenEffectRandom, true, 42);
    for (int i = 0; i < 400; ++i) {
        drawParticles(*a.engine);
        drawParticles(*b.engine);
    }
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(a.flight().particles[std::size_t(i)].x, b.flight().particles[std::size_t(i)].x);
        EXPECT_EQ(a.flight().particles[std::size_t(i)].y, b.flight().particles[std::size_t(i)].y);
    }
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x) ASSERT_EQ(a.composition()->pixel(x, y), b.composition()->pixel(x, y));
}

// ---- motion ------------------------------------------------------------------------------------

struct MotionCase {
    int motion, angle;
    double speed;
    int sway;
    int dx, dy;   // offset from the origin after ten steps (n = 10 on the eleventh move)
};

TEST(ScreenEffects, EachMotionMovesAlongItsAngleTruncatingTowardZero) {
    const MotionCase cases[] = {
        {0, 75, 1.3, 0, 3, 12},     // fall, sway to the right
        {0, 75, 1.3, 1, -3, 12},    // fall, sway to the left
        {2, 255, 1.7, 0, -4, -16},  // rise, drifting left
        {2, 255, 1.7, 1, 4, -16},   // rise, mirrored
        {1, 160, 1.1, 0, -10, 3},   // fall to the left
        {3, 50, 0.9, 0, 5, 6},      // fall to the right
        {4, 320, 1.5, 0, 11, -9},   // rise to the right
        {5, 230, 1.9, 0, -12, -14}, // rise to the left
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "motion " << c.motion << " sway " << c.sway);
        std::mt19937 random(5);
        Particle p = particle(c.motion, c.angle, c.speed, c.sway, 500, 400);
        int lastX = p.x, lastY = p.y;
        for (int step = 0; step <= 10; ++step) {
            moveParticle(p, 1024, 768, random);
            // Never against the direction of travel.
            EXPECT_GE((p.x - lastX) * (c.dx > 0 ? 1 : -1), 0);
            EXPECT_GE((p.y - lastY) * (c.dy > 0 ? 1 : -1), 0);
            lastX = p.x;
            lastY = p.y;
        }
        EXPECT_EQ(p.x - 500, c.dx);
        EXPECT_EQ(p.y - 400, c.dy);
        EXPECT_EQ(p.stepCount, 11);
        EXPECT_EQ(p.originX, 500);   // still the first leg
        EXPECT_EQ(p.source, (ParticleRect{0, 0, 40, 40}));
    }
}

TEST(ScreenEffects, SourceCellFollowsColumnAndKind) {
    std::mt19937 random(1);
    Particle p = particle(0, 80, 1.0, 0, 100, 100);
    p.column = 7;
    p.kind = 15;
    moveParticle(p, 1024, 768, random);
    EXPECT_EQ(p.source, (ParticleRect{280, 560, 320, 600}));
}

// The worked example: a falling particle that passes y = H + 50 comes back at y = −50 in one of
// the columns 80, 180, 280, … (W div 100 of them), and every column is used.
TEST(ScreenEffects, FallingParticleReentersAtTheTopInAHundredPixelColumn) {
    for (int w : {1024, 1366, 1280}) {
        const int h = w == 1280 ? 800 : 768;
        for (int motion : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " motion " << motion);
            std::mt19937 random(std::uint32_t(w + motion));
            std::set<int> columns;
            for (int trial = 0; trial < 400; ++trial) {
                // A leg long enough to pass H + 50 from H + 40 and, for the sideways motions,
                // to go further down than the leg's distance.
                const int angle = motion == 0 ? 80 : (motion == 1 ? 165 : 60);
                Particle p = particle(motion, angle, 1.0, 0, 400, h + 40, 20);
                p.stepCount = motion == 1 ? 100 : 30;
                moveParticle(p, w, h, random);
                ASSERT_GT(p.y, h + 50);
                ASSERT_EQ(p.originY, -50);
                ASSERT_EQ((p.originX - 80) % 100, 0) << p.originX;
                ASSERT_GE(p.originX, 80);
                ASSERT_LE(p.originX, 80 + 100 * (w / 100 - 1));
                ASSERT_EQ(p.stepCount, 1);
                columns.insert(p.originX);
                // The next step starts the new leg from there.
                const int column = p.originX;
                moveParticle(p, w, h, random);
                EXPECT_EQ(p.y, -50);   // n = 1: under one pixel down
                EXPECT_EQ(p.x, column);
            }
            EXPECT_EQ(int(columns.size()), w / 100);
        }
    }
}

struct LegCase {
    const char* what;
    Particle start;
    int stepCount;
    int originX, originY;   // after the step; originX −1 = a re-entry column
    int sway;               // −1 = drawn at random
};

TEST(ScreenEffects, LegsEndAndParticlesComeBackAtTheOppositeEdge) {
    const int w = 1024, h = 768;
    const LegCase cases[] = {
        // Sideways further than `distance`: the leg restarts where the particle is.
        {"fall, sway distance", particle(0, 70, 1.0, 0, 300, 200, 20), 62, 300 - 21, 200 + 58, -1},
        {"rise, sway distance", particle(2, 250, 1.0, 0, 300, 500, 20), 62, 300 + 21, 500 - 58, -1},
        {"rise, past the top", particle(2, 260, 1.0, 0, 300, -40, 79), 20, -1, h + 50, -1},
        // Falling sideways: the vertical leg length ends a leg; x wraps at the edge it leaves.
        {"fall left, leg length", particle(1, 155, 1.0, 0, 500, 300, 20), 50, 500 - 45, 300 + 21, 0},
        {"fall left, wraps", particle(1, 160, 1.0, 0, -40, 300, 79), 20, w + 50, 300 + 6, 0},
        {"fall right, wraps", particle(3, 30, 1.0, 0, w - 5, 300, 79), 11, -50, 300 + 5, 0},
        {"fall right, wraps past the bottom", particle(3, 60, 1.0, 0, w - 5, h + 45, 79), 20, -1, -50, 0},
        // Rising sideways: past the side edge the next leg starts at the other one; past the top
        // the particle comes back in at the bottom.
        {"rise right, past the side", particle(4, 330, 1.0, 0, w - 5, 300, 79), 21, -50, 300 - 10, 0},
        {"rise right, past the top", particle(4, 300, 1.0, 0, 500, 10, 20), 30, -1, h, 0},
        {"rise left, past the side", particle(5, 210, 1.0, 0, 5, 300, 79), 21, w, 300 - 10, 0},
        {"rise left, leg length", particle(5, 245, 1.0, 0, 500, 300, 20), 30, 500 - 12, 300 - 27, 0},
    };
    for (const LegCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(9);
        Particle p = c.start;
        p.sway = 1;
        p.stepCount = c.stepCount;
        moveParticle(p, w, h, random);
        EXPECT_EQ(p.stepCount, 1);
        if (c.originX == -1) {
            EXPECT_EQ((p.originX - 80) % 100, 0) << p.originX;
            EXPECT_GE(p.originX, 80);
            EXPECT_LE(p.originX, 980);
        } else {
            EXPECT_EQ(p.originX, c.originX);
        }
        EXPECT_EQ(p.originY, c.originY);
        if (c.sway >= 0) {
            EXPECT_EQ(p.sway, c.sway);
        }
    }
}

// ---- drawing -----------------------------------------------------------------------------------

// Where a sprite drawn at (x, y) shows sheet pixel (sx, sy): the keyed path copies every non-key
// pixel of the visible part of the cell, and nothing else changes.
void expectKeyedSprite(Surface& frame, int x, int y, int cellX, int cellY) {
    for (int py = 0; py < frame.height(); ++py) {
        for (int px = 0; px < frame.width(); ++px) {
            const bool inside = px >= x && px < x + 40 && py >= y && py < y + 40;
            std::uint16_t want = kGrey;
            if (inside) {
                const std::uint16_t s = sheetPixel(cellX + px - x, cellY + py - y);
                if (s != 0) want = s;
            }
            ASSERT_EQ(frame.pixel(px, py), want) << px << "," << py;
        }
    }
}

TEST(ScreenEffects, KeyedSpritesAreCutAtEveryEdgeOfTheOutput) {
    const int w = 300, h = 200;
    const struct {
        int x, y;
    } places[] = {{-15, 60}, {-39, -39}, {120, -25}, {w - 22, 80}, {w - 1, h - 1}, {150, h - 10},
                  {-40, 50}, {w, 10},    {30, h},    {-5000, -5000}, {40, 40}};
    for (const auto& at : places) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        Show show(w, h, 2, false);
        show.only(at.x, at.y, 3, 4);
        drawParticles(*show.engine);
        expectKeyedSprite(*show.composition(), at.x, at.y, 160, 80);
    }
}

TEST(ScreenEffects, BlendedSpritesDifferFromKeyedOnlyByTheirAlpha) {
    for (int alpha : {35, 128, 254}) {
        SCOPED_TRACE(alpha);
        Show keyed(300, 200, 2, false), blended(300, 200, 2, true);
        keyed.only(-12, 170, 2, 9, alpha);
        blended.only(-12, 170, 2, 9, alpha);
        drawParticles(*keyed.engine);
        drawParticles(*blended.engine);
        int differing = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                const std::uint16_t k = keyed.composition()->pixel(x, y);
                const std::uint16_t b = blended.composition()->pixel(x, y);
                ASSERT_EQ(b, pixelops::blendPixel(k, kGrey, alpha)) << x << "," << y;
                if (k != b) ++differing;
            }
        }
        // At 254 the blend rounds to the sprite itself in 5-6-5.
        if (alpha < 200) {
            EXPECT_GT(differing, 0);
        }
    }
}

TEST(ScreenEffects, BlendedSpritesLayOverEachOtherInOrder) {
    Show show(200, 200, 2, true);
    show.flight().count = 2;
    for (int i = 0; i < 2; ++i) {
        Particle& p = show.flight().particles[std::size_t(i)];
        p = Particle{};
        p.kind = 1;
        p.column = i;
        p.originX = 50 + 10 * i;
        p.originY = 50;
        p.distance = 79;
        p.speed = 1;
        p.angle = 90;
        p.alpha = std::uint8_t(i == 0 ? 200 : 100);
    }
    drawParticles(*show.engine);
    // (65, 55) lies under both sprites: cell pixels (15, 5) of column 0 and (5, 5) of column 1.
    const std::uint16_t first = pixelops::blendPixel(sheetPixel(15, 5), kGrey, 200);
    EXPECT_EQ(show.composition()->pixel(65, 55), pixelops::blendPixel(sheetPixel(45, 5), first, 100));
}

TEST(ScreenEffects, ParticleSheetIsDrawnIntoTheStartPicture) {
    Show show(1024, 768, 2, false, 1, Sheet::Real);
    Surface* sheet = show.engine->pool().startPicture();
    ASSERT_TRUE(sheet->hasColorKey());
    EXPECT_EQ(sheet->colorKey(), 0);
    // Every used row has sprite pixels; the area below them stays black.
    for (int row = 0; row < 15; ++row) {
        int lit = 0;
        for (int y = row * 40; y < row * 40 + 40; ++y)
            for (int x = 0; x < 400; ++x) lit += sheet->pixel(x, y) != 0;
        EXPECT_GT(lit, 300) << row;
    }
    for (int y = 600; y < 802; ++y)
        for (int x = 0; x < 402; ++x) ASSERT_EQ(sheet->pixel(x, y), 0);
}

using ParticleShow = test::EngineFixture;

// The particles lie over the finished composition of the frame.
TEST_F(ParticleShow, ParticlesLieOverTheScreen) {
    settings.screenEffect = 5;   // balloons
    start();
    ASSERT_EQ(loadParticleSheet(*engine), kSurfaceOk);
    frames(2);
    int sprite = 0;
    for (const Particle& p : engine->state().particles.particles) {
        for (int y = std::max(0, p.y); y < std::min(768, p.y + 40); ++y)
            for (int x = std::max(0, p.x); x < std::min(1024, p.x + 40); ++x) sprite += at(x, y) != test::kRed;
    }
    EXPECT_GT(sprite, 30 * 200);
}

// Many frames at the widest output with every effect, blended and keyed: positions stay within
// reach of the output, no leg lasts forever, and drawing never strays outside a surface. Every
// tenth frame is drawn, the others only moved, to keep the run short.
TEST(ScreenEffects, LongRunsStayBounded) {
    const int w = 1366, h = 768;
    for (int effect = 1; effect <= 16; ++effect) {
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << " alpha " << alpha);
            Show show(w, h, effect, alpha, std::uint32_t(effect * 2 + alpha));
            for (int frame = 0; frame < 20000; ++frame) {
                if (frame % 10 == 0) {
                    drawParticles(*show.engine);
                } else {
                    for (Particle& p : show.flight().particles) moveParticle(p, w, h, show.engine->random());
                }
                if (frame % 97 != 0) continue;
                for (const Particle& p : show.flight().particles) {
                    ASSERT_GT(p.x, -w);
                    ASSERT_LT(p.x, 2 * w);
                    ASSERT_GT(p.y, -h);
                    ASSERT_LT(p.y, 2 * h);
                    ASSERT_LT(p.stepCount, 2000);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kalimo
