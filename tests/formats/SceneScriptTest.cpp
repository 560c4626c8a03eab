#include "formats/SceneScript.h"

#include "core/TextCodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace kalimo {
namespace {

// Output 1366×800 with a scene offset that differs from the centring, so that tests can tell
// which of the two a value got.
SceneContext context(std::uint32_t seed = 1) {
    SceneContext c;
    c.offsetX = 5;
    c.offsetY = 7;
    c.outputWidth = 1366;
    c.outputHeight = 800;
    c.random = seededRandom(seed);
    return c;
}

std::unique_ptr<SceneModel> readScript(const std::string& utf8, std::uint32_t seed = 1) {
    auto model = std::make_unique<SceneModel>();
    SceneScript::read(utf8ToGb(utf8), context(seed), *model);
    return model;
}

TEST(SceneScriptTest, SlideFramePosIsCentredWhenEmpty) {
    struct Case {
        const char* line;
        Rect16 expected;
    };
    const Rect16 centred{171, 16, 1024, 768};
    const Case cases[] = {
        {"", centred},
        {"FRAME_POS=0,0,0,0", centred},
        {"FRAME_POS=10,20,0,600", centred},
        {"FRAME_POS=10,20,800,600", {15, 27, 800, 600}},
        {"FRAME_POS=10.20.800.600", {15, 27, 800, 600}},
    };
    for (const auto& c : cases) {
        auto m = readScript(std::string("[CONFIG]\nSLIDE_V_COUNT=1\n[SLIDE_V_1]\n") + c.line + "\n[SLIDE_END]\n" + c.line);
        EXPECT_EQ(m->slides[kSlideGroupV][0].framePos, c.expected) << c.line;
        EXPECT_EQ(m->slides[kSlideGroupEnd][0].framePos, c.expected) << c.line;
    }
}

TEST(SceneScriptTest, ConfigListsAndTransitions) {
    auto m = readScript(
        "[CONFIG]\nSCREEN_COUNT=3\nEND_SCREEN_FLAG=1\nBG_COUNT=4\nANIMATION_COUNT=2\n"
        "TRANS_EFFECT_SCREEN=1,2,3\nTRANS_EFFECT_SLIDER=16.15\nSLIDE_N_FRAME_LIST_2=4,5,6,0,7\n"
        "[SPRITE]\n1_SIZE=0,0,40,40\n"
        "[SCREEN_1]\nTRANS_EFFECT=3,5,,7\n"
        "[SLIDE_END]\nTRANS_EFFECT=9,8\nBG=3\nFRAME=2\nFLASH=1\nFRAME_PHOTO_NUM=4\n");
    EXPECT_EQ(m->screenCount, 3);
    EXPECT_EQ(m->endScreenFlag, 1);
    EXPECT_EQ(m->bgCount, 4);
    EXPECT_EQ(m->animationCount, 2);
    EXPECT_EQ(m->transEffectScreenLen, 3);
    EXPECT_EQ(m->transEffectSliderLen, 2);
    EXPECT_EQ(m->transEffectSlider[1], 15);
    EXPECT_EQ(m->transEffectScreenSliderLen, 0);
    const FrameList& list = m->slideFrameLists[kSlideGroupN][1];
    EXPECT_EQ(list.length, 3);
    EXPECT_EQ(list.entries[4], 7);
    EXPECT_EQ(m->spriteSize, (Rect16{0, 0, 40, 40}));

    const ScreenRecord& s = m->screens[0];
    EXPECT_EQ(s.transEffectLen, 2);
    EXPECT_EQ(s.transEffect[0], 3);
    EXPECT_EQ(s.transEffect[1], 5);
    EXPECT_EQ(s.transEffect[2], 0);
    EXPECT_EQ(s.transEffect[3], 0);

    const SlideRecord& end = m->slides[kSlideGroupEnd][0];
    EXPECT_EQ(end.transEffectLen, 2);
    EXPECT_EQ(end.bg, 3);
    EXPECT_EQ(end.frame, 2);
    EXPECT_EQ(end.flash, 1);
    EXPECT_EQ(end.framePhotoNum, 4);
}

TEST(SceneScriptTest, CartoonsAndHeadShift) {
    auto m = readScript(
        "[SCREEN_2]\nFRAME_COUNT=600\nFRAME_HEAD_ADD=100\nFRAME_TAIL_ADD=50\n"
        "CARTOON_1=3\nCARTOON_1_POS=0,0,64,64\nCARTOON_1_START_FRAME=5\nCARTOON_1_PATH=10,20,1,2,30,40,3,4\n"
        "CARTOON_1_FLOAT=1,2,45,10\nCARTOON_1_ALPHA_PATH=-5,0,40,255,60\nCARTOON_1_RATE=0\nCARTOON_1_ROW=4\n"
        "CARTOON_1_FRAME_COUNT=8\nCARTOON_1_FOREGROUP=0\nCARTOON_1_3D_RUN=1\nCARTOON_1_LOOP=1\n"
        "CARTOON_2=0\nCARTOON_2_POS=1,2,3,4\n"
        "CARTOON_3=1\n"
        "CONTENT=1\nCONTENT_DISPLAY=100,600,800,100\nCONTENT_START_FRAME=30\n"
        "TRANS_FRAME_1=2\nTRANS_POS_1=0,0,50,50\nTRANS_DISPLAY_1=10,10,50,50\n"
        "TRANS_FRAME_2=0\nTRANS_POS_2=1,1,1,1\n"
        "[SLIDE_END]\nCARTOON_1=2\nCARTOON_1_START_FRAME=5\n");
    const ScreenRecord& s = m->screens[1];
    EXPECT_EQ(s.frameCount, 650);
    EXPECT_EQ(s.frameHeadAdd, 100);

    const CartoonRecord& c = s.cartoons[0];
    EXPECT_EQ(c.image, 3);
    EXPECT_EQ(c.pos, (Rect16{0, 0, 64, 64}));
    EXPECT_EQ(c.startFrame, 105);
    EXPECT_EQ(c.endFrame, 60100);
    EXPECT_EQ(c.path[0], (PathPoint{15, 27, 1, 2}));
    EXPECT_EQ(c.path[1], (PathPoint{35, 47, 3, 4}));
    for (int k = 2; k < kPathPoints; ++k) EXPECT_EQ(c.path[std::size_t(k)], (PathPoint{5, 7, 0, 0}));
    EXPECT_EQ(c.floatParam, (Quad{1, 2, 45, 10}));  // cartoons are not randomised
    EXPECT_EQ(c.floatStart, 45);
    EXPECT_EQ(c.alphaPath[0], (AlphaStep{-5, 0, 40, 255, 60}));
    EXPECT_EQ(c.rate, 1);  // 0 would divide by zero
    EXPECT_EQ(c.row, 4);
    EXPECT_EQ(c.frameCount, 8);
    EXPECT_EQ(c.foreground, 0);
    EXPECT_EQ(c.run3d, 1);
    EXPECT_EQ(c.loop, 1);

    EXPECT_EQ(s.cartoons[1].image, 0);
    EXPECT_EQ(s.cartoons[1].pos, Rect16{});  // sub-keys of a disabled cartoon are not read
    const CartoonRecord& defaults = s.cartoons[2];
    EXPECT_EQ(defaults.foreground, 1);
    EXPECT_EQ(defaults.frameCount, 1);
    EXPECT_EQ(defaults.rate, 1);
    EXPECT_EQ(defaults.row, 1);
    EXPECT_EQ(defaults.startFrame, 100);
    EXPECT_EQ(defaults.path[0], PathPoint{});  // an empty path gets no offset

    EXPECT_EQ(s.content, 1);
    EXPECT_EQ(s.contentDisplay, (Rect16{105, 607, 800, 100}));
    EXPECT_EQ(s.contentStartFrame, 130);
    EXPECT_EQ(s.contentEndFrame, 60100);
    EXPECT_EQ(s.contentRate, 1);

    EXPECT_EQ(s.transFrames[0], 2);
    EXPECT_EQ(s.transPos[0], (Rect16{0, 0, 50, 50}));
    EXPECT_EQ(s.transDisplay[0], (Rect16{15, 17, 50, 50}));
    EXPECT_EQ(s.transPos[1], Rect16{});  // only read when its frame is set

    // Slides have no head shift.
    EXPECT_EQ(m->slides[kSlideGroupEnd][0].cartoons[0].startFrame, 5);
}

TEST(SceneScriptTest, SmallPhotoSlots) {
    auto m = readScript(
        "[SCREEN_1]\nPHOTO_COUNT=2\nSMALL_COUNT=6\nFRAME_HEAD_ADD=10\n"
        "1_SEL_NUM=2\n1_FRAME=3\n1_FRAME_MASK=4\n1_FRAME_MASK_POS=1,2,3,4\n1_FRAME_PARAM=3, 4,255,128,1\n"
        "1_SIZE=0,0,300,400\n1_START_FRAME=20\n1_END_FRAME=200\n1_FLOAT=2,1,30,15\n1_FLOAT_RANGE=8,0,3,0\n"
        "1_PATH=100,100,10,0\n1_ALPHA_PATH=5,0,50,0,255\n1_TRANS=1\n1_ROTATE_ANGLE=15\n1_MASK=2\n"
        "1_MASK_ALPHA_VALUE=70\n1_REVERSE=1\n1_REVERSE_START_FRAME=210\n1_REVERSE_FLOAT=3\n"
        "1_REVERSE_FLOAT_RANGE=0,6,0,2\n1_REVERSE_PATH=1,2\n1_REVERSE_TRANS=2\n1_REVERSE_ROTATE_ANGLE=-15\n"
        "2_REVERSE_START_FRAME=99\n"
        "6_SEL_NUM=99\n"
        "[SCREEN_3]\nSMALL_COUNT=2\n"
        "[SCREEN_20]\nPHOTO_COUNT=1\nSMALL_COUNT=3\n1_SIZE=1,1,1,1\n");
    const ScreenRecord& s = m->screens[0];
    ASSERT_EQ(s.smallCount, 6);
    const SmallPhotoRecord& r = s.smallPhotos[0];
    EXPECT_EQ(r.selNum, 2);
    EXPECT_EQ(r.frame, 3);
    EXPECT_EQ(r.frameMask, 4);
    EXPECT_EQ(r.frameMaskPos, (Rect16{1, 2, 3, 4}));
    EXPECT_EQ(r.frameParamA, 3);
    EXPECT_EQ(r.frameParamB, 4);
    EXPECT_EQ(r.frameColour, 255u + 128u * 256u + 65536u);
    EXPECT_EQ(r.size, (Rect16{0, 0, 300, 400}));
    EXPECT_EQ(r.startFrame, 30);
    EXPECT_EQ(r.endFrame, 210);
    EXPECT_EQ(r.floatParam, (Quad{2, 1, 30, 15}));
    EXPECT_EQ(r.floatStart, 30);
    EXPECT_EQ(r.floatRange, (Quad{8, 0, 3, 0}));
    EXPECT_EQ(r.path[0], (PathPoint{105, 107, 10, 0}));
    EXPECT_EQ(r.alphaPath[0], (AlphaStep{5, 0, 50, 0, 255}));
    EXPECT_EQ(r.trans, 1);
    EXPECT_EQ(r.rotateAngle[0], 15);
    EXPECT_EQ(r.mask, 2);
    EXPECT_EQ(r.maskAlphaValue, 70);
    EXPECT_EQ(r.reverse, 1);
    EXPECT_EQ(r.reverseStartFrame, 220);
    EXPECT_EQ(r.reverseEndFrame, 60010);
    EXPECT_EQ(r.reverseFloat[0], 3);
    EXPECT_EQ(r.reverseFloatRange, (Quad{0, 6, 0, 2}));  // r4 already set
    EXPECT_EQ(r.reversePath[0], (PathPoint{6, 9, 0, 0}));
    EXPECT_EQ(r.reverseTrans, 2);
    EXPECT_EQ(r.reverseRotateAngle[0], -15);

    // Defaults; the reverse set is read only with REVERSE=1.
    const SmallPhotoRecord& d = s.smallPhotos[1];
    EXPECT_EQ(d.selNum, 2);  // ((2 - 1) mod 2) + 1
    EXPECT_EQ(d.maskAlphaValue, 100);
    EXPECT_EQ(d.startFrame, 10);
    EXPECT_EQ(d.endFrame, 60010);
    EXPECT_EQ(d.reverseStartFrame, 0);
    EXPECT_EQ(s.smallPhotos[4].selNum, 1);  // slot 5 of PHOTO_COUNT 2
    EXPECT_EQ(s.smallPhotos[5].selNum, kMaxScreenPhotos);  // never past the chosen photos

    // A screen that takes no photos: the default may not divide by zero.
    EXPECT_EQ(m->screens[2].smallPhotos[1].selNum, 1);
    // The closing screen takes no photos and shows no small photos.
    EXPECT_EQ(m->screens[kClosingScreen].smallCount, 0);
    EXPECT_EQ(m->screens[kClosingScreen].smallPhotos[0].size, Rect16{});
}

TEST(SceneScriptTest, RandomisedFloatValues) {
    std::set<int> distances, offsets, reverseOffsets;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        auto m = readScript(
            "[SCREEN_1]\nSMALL_COUNT=3\n1_FLOAT=1,1,30,15\n2_FLOAT=2,1,30,15\n1_FLOAT_RANGE=8,0,0,0\n"
            "2_FLOAT_RANGE=8,0,3,0\n3_FLOAT_RANGE=0,0,0,0\n1_REVERSE=1\n1_REVERSE_FLOAT=1\n"
            "1_REVERSE_FLOAT_RANGE=0,6,0,0\n",
            seed);
        const auto& slots = m->screens[0].smallPhotos;
        distances.insert(slots[0].floatParam[0]);
        EXPECT_EQ(slots[0].floatParam[1], 1);
        EXPECT_EQ(slots[1].floatParam[0], 2);
        offsets.insert(slots[0].floatRange[2]);
        EXPECT_EQ(slots[0].floatRange[3], 0);
        EXPECT_EQ(slots[1].floatRange, (Quad{8, 0, 3, 0}));
        EXPECT_EQ(slots[2].floatRange, Quad{});
        EXPECT_GE(slots[0].reverseFloat[0], 20);
        EXPECT_LE(slots[0].reverseFloat[0], 119);
        reverseOffsets.insert(slots[0].reverseFloatRange[3]);
        EXPECT_EQ(slots[0].reverseFloatRange[2], 0);
    }
    EXPECT_GE(*distances.begin(), 20);
    EXPECT_LE(*distances.rbegin(), 119);
    EXPECT_GT(distances.size(), 30u);
    EXPECT_GE(*offsets.begin(), -7);
    EXPECT_LE(*offsets.rbegin(), 7);
    EXPECT_LT(*offsets.begin(), 0);  // both signs occur
    EXPECT_GT(*offsets.rbegin(), 0);
    EXPECT_GE(*reverseOffsets.begin(), -5);
    EXPECT_LE(*reverseOffsets.rbegin(), 5);

    // A fixed seed gives the same show.
    const char* script = "[SCREEN_1]\nSMALL_COUNT=1\n1_FLOAT=1\n1_FLOAT_RANGE=90\n";
    auto a = readScript(script, 7), b = readScript(script, 7);
    EXPECT_EQ(a->screens[0].smallPhotos[0].floatParam, b->screens[0].smallPhotos[0].floatParam);
    EXPECT_EQ(a->screens[0].smallPhotos[0].floatRange, b->screens[0].smallPhotos[0].floatRange);
}

TEST(SceneScriptTest, CountsAreClampedToCapacities) {
    std::string script =
        "[CONFIG]\nSLIDE_H_COUNT=99\nSLIDE_V_COUNT=-1\nSLIDE_N_COUNT=99999999999999\nFRAME_COUNT=999\n"
        "SCREEN_COUNT=300\nBG_COUNT=-4\nANIMATION_COUNT=1000\n"
        "[SLIDE_H_10]\nBG=7\n[SLIDE_H_11]\nBG=8\n"
        "[FRAME]\n50_SIZE=1,2,3,4\n51_SIZE=5,6,7,8\n"
        "[SCREEN_1]\nSMALL_COUNT=500\nPHOTO_COUNT=256\n20_SIZE=1,1,9,9\n21_SIZE=2,2,9,9\n"
        "[SCREEN_2]\nSMALL_COUNT=-3\nPHOTO_COUNT=-1\nFRAME_COUNT=99999999999\nFRAME_TAIL_ADD=10\n"
        "CARTOON_1=1\nCARTOON_1_END_FRAME=-99999999999\nCARTOON_1_FRAME_COUNT=-5\n";
    auto m = readScript(script);
    EXPECT_EQ(m->slideCount[0], kMaxSlidesPerGroup);
    EXPECT_EQ(m->slideCount[1], 0);
    EXPECT_EQ(m->slideCount[2], kMaxSlidesPerGroup);
    EXPECT_EQ(m->slides[kSlideGroupH][9].bg, 7);
    EXPECT_EQ(m->frameCount, kMaxFrames);
    EXPECT_EQ(m->frames[49].size, (Rect16{1, 2, 3, 4}));
    EXPECT_EQ(m->screenCount, kMaxScreens);
    EXPECT_EQ(m->bgCount, 0);
    EXPECT_EQ(m->animationCount, 255);
    EXPECT_EQ(m->screens[0].smallCount, kMaxSmallPhotos);
    EXPECT_EQ(m->screens[0].photoCount, kMaxScreenPhotos);
    EXPECT_EQ(m->screens[0].smallPhotos[19].size, (Rect16{1, 1, 9, 9}));
    EXPECT_EQ(m->screens[1].smallCount, 0);
    EXPECT_EQ(m->screens[1].photoCount, 0);
    EXPECT_EQ(m->screens[1].frameCount, INT32_MAX);  // saturated, not wrapped
    EXPECT_EQ(m->screens[1].cartoons[0].endFrame, INT32_MIN);
    EXPECT_EQ(m->screens[1].cartoons[0].frameCount, 1);
}

TEST(SceneScriptTest, NamesIgnoreCaseAndOnlyTheFirstSectionCounts) {
    auto m = readScript("; comment\r\n[config]\r\nscreen_count = 4 \r\n[CONFIG]\r\nSCREEN_COUNT=9\r\nBG_COUNT=2\r\n");
    EXPECT_EQ(m->screenCount, 4);
    EXPECT_EQ(m->bgCount, 0);
}

TEST(SceneScriptTest, ReadingAgainStartsAfresh) {
    auto m = readScript("[CONFIG]\nSCREEN_COUNT=4\n[SCREEN_1]\nBG=3\nCARTOON_1=2\n");
    m->photoCount = 3;
    m->screens[0].mainPhoto = 2;
    SceneScript::read("", context(), *m);
    EXPECT_EQ(m->screenCount, 0);
    EXPECT_EQ(m->screens[0].bg, 0);
    EXPECT_EQ(m->screens[0].cartoons[0].image, 0);
    EXPECT_EQ(m->screens[0].mainPhoto, 0);
    EXPECT_EQ(m->photoCount, 3);  // the photos come from the crop table
}

TEST(SceneScriptTest, CaptionLines) {
    CaptionLine c = parseCaptionLine("宋体,-24,700,1,0,1,3,20,16711680,Hello*world##again");
    EXPECT_EQ(c.faceName, "宋体");
    EXPECT_EQ(c.height, 24);
    EXPECT_EQ(c.weight, 700);
    EXPECT_EQ(c.italic, 1);
    EXPECT_EQ(c.underline, 0);
    EXPECT_EQ(c.strikeOut, 1);
    EXPECT_EQ(c.effect, 3);
    EXPECT_EQ(c.lineSpacing, 20);
    EXPECT_EQ(c.colour, 16711680);
    EXPECT_EQ(c.text, "Hello,world\r\nagain");

    EXPECT_EQ(parseCaptionLine("a,1,2,3,4,5,6,7,8,##top.line").text, "\r\ntop,line");
    EXPECT_EQ(parseCaptionLine("a,1,2,3,4,5,6,7,8,   x\ty,ignored").text, "x y");
    CaptionLine missing = parseCaptionLine("Arial");
    EXPECT_EQ(missing.faceName, "Arial");
    EXPECT_EQ(missing.height, 0);
    EXPECT_EQ(missing.text, "0");  // a missing field reads "0"

    // Face names fit 31 bytes of the stored code page (two per Chinese character here).
    std::string longFace;
    for (int i = 0; i < 20; ++i) longFace += "宋";
    std::string fifteen;
    for (int i = 0; i < 15; ++i) fifteen += "宋";
    EXPECT_EQ(parseCaptionLine(longFace + ",1").faceName, fifteen);
    EXPECT_EQ(parseCaptionLine(std::string(40, 'F') + ",1").faceName, std::string(31, 'F'));

    // The text is cut to 255 characters, never inside one.
    std::string longText;
    for (int i = 0; i < 300; ++i) longText += "字";
    std::string cut = parseCaptionLine("a,1,2,3,4,5,6,7,8," + longText).text;
    EXPECT_EQ(cut.size(), 255u * 3u);
    EXPECT_EQ(cut, longText.substr(0, 255 * 3));
}

}  // namespace
}  // namespace kalimo
