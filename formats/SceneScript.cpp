#include "formats/SceneScript.h"

#include "core/ConfigStore.h"
#include "core/IniDocument.h"
#include "core/TextCodec.h"
#include "formats/IniIndex.h"
#include "formats/ValueParsers.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

namespace kalimo {

RandomSource seededRandom(std::uint32_t seed) {
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

RandomSource clockSeededRandom() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return seededRandom(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

namespace {

// String values longer than this are cut, as the script has always been read.
constexpr std::size_t kMaxValueChars = 259;

std::uint8_t low8(int v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::int16_t low16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }
int clampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
std::int32_t frameNumber(int value, int head) {
    long long sum = static_cast<long long>(value) + head;
    return static_cast<std::int32_t>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}

class ScriptReader {
public:
    ScriptReader(const IniIndex& ini, const SceneContext& context) : ini_(ini), ctx_(context) {
        random_ = context.random ? context.random : clockSeededRandom();
    }

    void read(SceneModel& model);

private:
    int integer(std::string_view section, std::string_view key, int defaultValue) const {
        const std::string* v = ini_.find(section, key);
        return v ? leadingInt(*v) : defaultValue;
    }
    std::string text(std::string_view section, std::string_view key) const {
        const std::string* v = ini_.find(section, key);
        return v ? cutToChars(*v, kMaxValueChars) : std::string();
    }
    Rect16 rect(std::string_view section, std::string_view key, bool offset) const {
        return toRect(parseQuad(text(section, key), 0, offset, ctx_.offsetX, ctx_.offsetY));
    }
    Quad quad(std::string_view section, std::string_view key) const { return parseQuad(text(section, key)); }
    PathPoints path(std::string_view section, std::string_view key) const {
        return parsePath(text(section, key), true, ctx_.offsetX, ctx_.offsetY);
    }
    AlphaPath alphaPath(std::string_view section, std::string_view key) const {
        return parseAlphaPath(text(section, key));
    }
    std::uint8_t byteList(std::string_view section, std::string_view key, std::span<std::uint8_t> out) const {
        parseByteList(text(section, key), out);
        return leadingNonZero(out);
    }

    std::uint32_t draw() { return random_(); }
    // A FLOAT first number of 1 asks for a random distance 20 … 119.
    void randomiseFloat(Quad& q) {
        if (q[0] == 1) q[0] = static_cast<std::int16_t>(draw() % 100 + 20);
    }
    // range[target] := ±(random mod range[source]) when the range is positive and target is unset;
    // the sign is drawn first.
    void randomiseRange(Quad& q, int source, int target) {
        if (q[std::size_t(source)] > 0 && q[std::size_t(target)] == 0) {
            bool negative = draw() % 2 == 1;
            int magnitude = static_cast<int>(draw() % std::uint32_t(q[std::size_t(source)]));
            q[std::size_t(target)] = static_cast<std::int16_t>(negative ? -magnitude : magnitude);
        }
    }

    void readConfig(SceneModel& model);
    void readFrames(SceneModel& model);
    void readSlide(const std::string& section, SlideRecord& slide);
    void readCartoons(const std::string& section, int head, std::array<CartoonRecord, kMaxCartoons>& cartoons);
    void readScreen(int index, ScreenRecord& screen);
    void readSmallPhoto(const std::string& section, int slot, int head, int photoCount, SmallPhotoRecord& r);

    const IniIndex& ini_;
    const SceneContext& ctx_;
    RandomSource random_;
};

void ScriptReader::readConfig(SceneModel& model) {
    const char* c = "CONFIG";
    // Counts are clamped to what the model and its picture pool can hold: a negative count means
    // none, a count above the capacity means all of it.
    model.bgCount = low8(clampInt(integer(c, "BG_COUNT", 0), 0, 255));
    model.frameCount = low8(clampInt(integer(c, "FRAME_COUNT", 0), 0, kMaxFrames));
    model.animationCount = low8(clampInt(integer(c, "ANIMATION_COUNT", 0), 0, 255));
    model.screenCount = low8(clampInt(integer(c, "SCREEN_COUNT", 0), 0, kMaxScreens));
    model.endScreenFlag = low8(integer(c, "END_SCREEN_FLAG", 0));
    model.slideCount[0] = low8(clampInt(integer(c, "SLIDE_H_COUNT", 0), 0, kMaxSlidesPerGroup));
    model.slideCount[1] = low8(clampInt(integer(c, "SLIDE_V_COUNT", 0), 0, kMaxSlidesPerGroup));
    model.slideCount[2] = low8(clampInt(integer(c, "SLIDE_N_COUNT", 0), 0, kMaxSlidesPerGroup));
    model.transEffectScreenLen = byteList(c, "TRANS_EFFECT_SCREEN", model.transEffectScreen);
    model.transEffectScreenSliderLen = byteList(c, "TRANS_EFFECT_SCREEN_SLIDER", model.transEffectScreenSlider);
    model.transEffectSliderLen = byteList(c, "TRANS_EFFECT_SLIDER", model.transEffectSlider);
    const char* groups[3] = {"H", "V", "N"};
    for (int g = 0; g < 3; ++g) {
        for (int f = 0; f < kFrameListsPerGroup; ++f) {
            FrameList& list = model.slideFrameLists[std::size_t(g)][std::size_t(f)];
            std::string key = std::string("SLIDE_") + groups[g] + "_FRAME_LIST_" + std::to_string(f + 1);
            list.length = byteList(c, key, list.entries);
            list.cursor = 0;
        }
    }
    model.spriteSize = rect("SPRITE", "1_SIZE", false);
}

void ScriptReader::readFrames(SceneModel& model) {
    for (int i = 0; i < model.frameCount; ++i) {
        std::string n = std::to_string(i + 1);
        FrameEntry& f = model.frames[std::size_t(i)];
        f.size = rect("FRAME", n + "_SIZE", false);
        f.mask = low8(integer("FRAME", n + "_MASK", 0));
        f.maskPos = rect("FRAME", n + "_MASK_POS", true);
    }
}

void ScriptReader::readCartoons(const std::string& s, int head, std::array<CartoonRecord, kMaxCartoons>& cartoons) {
    for (int i = 0; i < kMaxCartoons; ++i) {
        CartoonRecord& c = cartoons[std::size_t(i)];
        c = CartoonRecord{};
        std::string k = "CARTOON_" + std::to_string(i + 1);
        c.image = low8(integer(s, k, 0));
        if (c.image == 0) continue;
        c.run3d = low8(integer(s, k + "_3D_RUN", 0));
        c.foreground = low8(integer(s, k + "_FOREGROUP", 1));
        c.pos = rect(s, k + "_POS", false);
        c.startFrame = frameNumber(integer(s, k + "_START_FRAME", 0), head);
        c.endFrame = frameNumber(integer(s, k + "_END_FRAME", kDefaultEndFrame), head);
        // The sprite-sheet arithmetic divides by these: 0 (or less) plays as 1.
        c.frameCount = std::max<std::int16_t>(low16(integer(s, k + "_FRAME_COUNT", 1)), 1);
        c.rate = std::max<std::uint8_t>(low8(integer(s, k + "_RATE", 1)), 1);
        c.row = std::max<std::uint8_t>(low8(integer(s, k + "_ROW", 1)), 1);
        c.floatParam = quad(s, k + "_FLOAT");
        c.floatStart = c.floatParam[2];
        c.path = path(s, k + "_PATH");
        c.alphaPath = alphaPath(s, k + "_ALPHA_PATH");
        c.loop = low8(integer(s, k + "_LOOP", 0));
    }
}

void ScriptReader::readSlide(const std::string& s, SlideRecord& slide) {
    slide.transEffectLen = byteList(s, "TRANS_EFFECT", slide.transEffect);
    slide.bg = low8(integer(s, "BG", 0));
    slide.frame = low8(integer(s, "FRAME", 0));
    slide.flash = low8(integer(s, "FLASH", 0));
    slide.framePos = rect(s, "FRAME_POS", true);
    if (slide.framePos.w == 0 || slide.framePos.h == 0)
        slide.framePos = Rect16{low16((ctx_.outputWidth - 1024) / 2), low16((ctx_.outputHeight - 768) / 2), 1024, 768};
    slide.framePhotoNum = low8(integer(s, "FRAME_PHOTO_NUM", 0));
    readCartoons(s, 0, slide.cartoons);
}

void ScriptReader::readSmallPhoto(const std::string& s, int slot, int head, int photoCount, SmallPhotoRecord& r) {
    std::string k = std::to_string(slot);
    r = SmallPhotoRecord{};
    int sel = low8(integer(s, k + "_SEL_NUM", 0));
    // The default spreads the slots over the screen's photos; a screen that takes no photos shows
    // its first (empty) choice rather than dividing by zero.
    if (sel == 0) sel = photoCount > 0 ? (slot - 1) % photoCount + 1 : 1;
    r.selNum = low8(std::min(sel, kMaxScreenPhotos));
    r.frame = low8(integer(s, k + "_FRAME", 0));
    r.frameMask = low8(integer(s, k + "_FRAME_MASK", 0));
    r.frameMaskPos = rect(s, k + "_FRAME_MASK_POS", false);
    std::string param = text(s, k + "_FRAME_PARAM");
    int field[5];
    for (int f = 0; f < 5; ++f) field[f] = leadingInt(commaField(param, f + 1));
    r.frameParamA = low8(field[0]);
    r.frameParamB = low8(field[1]);
    r.frameColour = std::uint32_t(low8(field[2])) | std::uint32_t(low8(field[3])) << 8 |
                    std::uint32_t(low8(field[4])) << 16;
    r.size = rect(s, k + "_SIZE", false);
    r.startFrame = frameNumber(integer(s, k + "_START_FRAME", 0), head);
    r.endFrame = frameNumber(integer(s, k + "_END_FRAME", kDefaultEndFrame), head);
    r.floatParam = quad(s, k + "_FLOAT");
    randomiseFloat(r.floatParam);
    r.floatRange = quad(s, k + "_FLOAT_RANGE");
    randomiseRange(r.floatRange, 0, 2);
    r.path = path(s, k + "_PATH");
    r.alphaPath = alphaPath(s, k + "_ALPHA_PATH");
    r.floatStart = r.floatParam[2];
    r.trans = low8(integer(s, k + "_TRANS", 0));
    r.rotateAngle = quad(s, k + "_ROTATE_ANGLE");
    r.mask = low8(integer(s, k + "_MASK", 0));
    r.maskAlphaValue = low8(integer(s, k + "_MASK_ALPHA_VALUE", 100));
    r.reverse = low8(integer(s, k + "_REVERSE", 0));
    if (r.reverse != 1) return;
    r.reverseStartFrame = frameNumber(integer(s, k + "_REVERSE_START_FRAME", 0), head);
    r.reverseEndFrame = frameNumber(integer(s, k + "_REVERSE_END_FRAME", kDefaultEndFrame), head);
    r.reverseFloat = quad(s, k + "_REVERSE_FLOAT");
    randomiseFloat(r.reverseFloat);
    r.reverseFloatRange = quad(s, k + "_REVERSE_FLOAT_RANGE");
    randomiseRange(r.reverseFloatRange, 1, 3);
    r.reversePath = path(s, k + "_REVERSE_PATH");
    r.reverseAlphaPath = alphaPath(s, k + "_REVERSE_ALPHA_PATH");
    r.reverseFloatStart = r.reverseFloat[2];
    r.reverseTrans = low8(integer(s, k + "_REVERSE_TRANS", 0));
    r.reverseRotateAngle = quad(s, k + "_REVERSE_ROTATE_ANGLE");
}

void ScriptReader::readScreen(int index, ScreenRecord& screen) {
    std::string s = "SCREEN_" + std::to_string(index + 1);
    screen.transEffectLen = byteList(s, "TRANS_EFFECT", screen.transEffect);
    screen.transCursor = 0;
    screen.bg = low8(integer(s, "BG", 0));
    screen.bgStartFrame = integer(s, "BG_START_FRAME", 0);
    int frames = integer(s, "FRAME_COUNT", 0);
    screen.photoCount = low8(clampInt(integer(s, "PHOTO_COUNT", 0), 0, kMaxScreenPhotos));
    screen.smallCount = low8(clampInt(integer(s, "SMALL_COUNT", 0), 0, kMaxSmallPhotos));
    screen.frameHeadAdd = low16(integer(s, "FRAME_HEAD_ADD", 0));
    screen.frameTailAdd = low16(integer(s, "FRAME_TAIL_ADD", 0));
    screen.frameCount = frameNumber(frames, screen.frameTailAdd);
    screen.slideScreen = low8(integer(s, "SLIDE_SCREEN", 0));
    const int head = screen.frameHeadAdd;
    screen.content = low8(integer(s, "CONTENT", 0));
    screen.contentDisplay = rect(s, "CONTENT_DISPLAY", true);
    screen.contentStartFrame = frameNumber(integer(s, "CONTENT_START_FRAME", 0), head);
    screen.contentEndFrame = frameNumber(integer(s, "CONTENT_END_FRAME", kDefaultEndFrame), head);
    screen.contentRate = low8(integer(s, "CONTENT_RATE", 1));
    readCartoons(s, head, screen.cartoons);
    for (int i = 0; i < kMaxTransOverlays; ++i) {
        std::string n = std::to_string(i + 1);
        screen.transFrames[std::size_t(i)] = low8(integer(s, "TRANS_FRAME_" + n, 0));
        if (screen.transFrames[std::size_t(i)] == 0) continue;
        screen.transPos[std::size_t(i)] = rect(s, "TRANS_POS_" + n, false);
        screen.transDisplay[std::size_t(i)] = rect(s, "TRANS_DISPLAY_" + n, true);
    }
    // The closing screen takes no photos, so it has no small-photo slots to show.
    if (index == kClosingScreen) {
        screen.smallCount = 0;
        return;
    }
    for (int slot = 1; slot <= screen.smallCount; ++slot)
        readSmallPhoto(s, slot, head, screen.photoCount, screen.smallPhotos[std::size_t(slot - 1)]);
}

void ScriptReader::read(SceneModel& model) {
    readConfig(model);
    readFrames(model);
    const char* groups[3] = {"SLIDE_H_", "SLIDE_V_", "SLIDE_N_"};
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < model.slideCount[std::size_t(g)]; ++i)
            readSlide(groups[g] + std::to_string(i + 1), model.slides[std::size_t(g)][std::size_t(i)]);
    readSlide("SLIDE_END", model.slides[kSlideGroupEnd][0]);
    for (int k = 0; k < kMaxScreens; ++k) readScreen(k, model.screens[std::size_t(k)]);
}

}  // namespace

void SceneScript::read(std::string_view stored, const SceneContext& context, SceneModel& model) {
    // Everything but the photos starts afresh; records are reset one by one to keep the ~470 KB
    // model off the stack.
    model.bgCount = model.frameCount = model.animationCount = model.screenCount = model.endScreenFlag = 0;
    model.slideCount = {};
    model.transEffectScreen = model.transEffectScreenSlider = model.transEffectSlider = {};
    model.transEffectScreenLen = model.transEffectScreenSliderLen = model.transEffectSliderLen = 0;
    model.slideFrameLists = {};
    model.spriteSize = {};
    model.frames = {};
    for (auto& group : model.slides)
        for (auto& slide : group) slide = SlideRecord{};
    for (auto& screen : model.screens) screen = ScreenRecord{};

    IniIndex ini = IniIndex::parseStored(stored);
    ScriptReader(ini, context).read(model);
}

namespace {

// Cuts UTF-8 text so that it takes at most maxBytes in the stored code page (font face names
// live in a 32-byte field there).
std::string cutToStoredBytes(std::string_view text, std::size_t maxBytes) {
    std::size_t used = 0, i = 0;
    while (i < text.size()) {
        std::size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        std::size_t width = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8ToGb(text.substr(i, next - i)).size();
        if (used + width > maxBytes) break;
        used += width;
        i = next;
    }
    return std::string(text.substr(0, i));
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

CaptionLine parseCaptionLine(std::string_view line) {
    std::string text = replaceAll(line, "##", "\r\n");
    auto number = [&](int n) { return leadingInt(commaField(text, n, ".*")); };
    CaptionLine c;
    c.faceName = cutToStoredBytes(commaField(text, 1, ".*"), 31);
    long long height = number(2);
    c.height = low8(static_cast<int>(height < 0 ? -height & 0xFF : height & 0xFF));
    c.weight = low16(number(3));
    c.italic = low8(number(4));
    c.underline = low8(number(5));
    c.strikeOut = low8(number(6));
    c.effect = low8(number(7));
    c.lineSpacing = low8(number(8));
    c.colour = number(9);
    c.text = cutToChars(commaField(text, 10, ".*"), 255);
    return c;
}

}  // namespace kalimo
