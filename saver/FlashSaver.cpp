#include "saver/FlashSaver.h"

#include "formats/SwfFrameJumps.h"

#include <cstdlib>

namespace kalimo {

namespace {
// Loop watch: movies longer than this many frames are sent back near their end...
constexpr int kLongMovieFrames = 100;
// ...once they are this close to the last frame...
constexpr int kLoopLeadFrames = 30;
// ...to this frame, past their opening.
constexpr int kLoopBackFrame = 12;
// Movies longer than this start here.
constexpr int kStartFrame = 20;
// A clip gives way to the animation this long before its time is up.
constexpr int kClipLeadMs = 100;
// Foreground checks lost in a row before the run ends.
constexpr int kMaxMisses = 5;
}  // namespace

std::vector<SwfFrameJump> screensaverFrameJumps(int frameCount) {
    std::vector<SwfFrameJump> jumps;
    // Once only: a movie that is left to loop comes back to its first frame, as it would after a
    // jump made by the control at the start.
    if (frameCount > kStartFrame) jumps.push_back({1, kStartFrame, true});
    if (frameCount > kLongMovieFrames) jumps.push_back({frameCount - kLoopLeadFrames, kLoopBackFrame, false});
    return jumps;
}

PixelRect clipArea(int screenWidth, int screenHeight) {
    return {(screenWidth - 640) / 2, (screenHeight - 480) / 2, 640, 480};
}

PixelRect animationArea(int screenWidth, int screenHeight, int playScale) {
    if (playScale == 1) return {0, 0, screenWidth, screenHeight};
    const int w = screenWidth * 2 / 3;
    const int h = screenHeight * 2 / 3;
    return {(screenWidth - w) / 2, (screenHeight - h) / 2, w, h};
}

CountdownLayout countdownLayout(int x, int y) {
    return {{x - 100, y - 18, 690, 18}, {x + 595, y - 22, 20, 22}, {x + 620, y - 18, 20, 18}};
}

FlashSaverRun::FlashSaverRun(FlashSaverHost& host, FlashControl& control, FlashSaverSetup setup)
    : host_(host), control_(control), setup_(std::move(setup)) {}

void FlashSaverRun::open() {
    control_.setBackgroundColor(0x000000);
    host_.placeControl({});
}

void FlashSaverRun::start(std::int64_t nowMs) {
    if (phase_ != Phase::Opening) return;
    control_.setLoop(false);
    if (setup_.chooseClip) clip_ = setup_.chooseClip();
    if (clip_.state == ClipState::Ready) {
        control_.loadMovie(0, clip_.clipPath);
        control_.play();
        const PixelRect area = clipArea(setup_.screenWidth, setup_.screenHeight);
        host_.placeControl(area);
        host_.placeCountdown(countdownLayout(area.x, area.y));
        host_.showCountdown(true);
        countdownShown_ = true;
    } else {
        // Only a ready clip has a time of its own.
        clip_.durationMs = 0;
        clip_.link.clear();
    }
    phase_ = Phase::Clip;
    startMs_ = nowMs;
    started_ = true;
    host_.startWatch(FlashTimer::Clip, kClipWatchMs);
    host_.startWatch(FlashTimer::Foreground, kForegroundWatchMs);
}

void FlashSaverRun::clipTick(std::int64_t nowMs) {
    if (phase_ != Phase::Clip) return;
    const std::int64_t d = nowMs - startMs_ - clip_.durationMs;
    if (d + kClipLeadMs <= 0) {
        if (!countdownShown_) host_.showCountdown(true);
        countdownShown_ = true;
        const std::string text = std::to_string(std::llabs(d / 1000));
        if (text != countText_) {
            countText_ = text;
            host_.setCountText(text);
        }
        return;
    }
    host_.stopWatch(FlashTimer::Clip);
    host_.showCountdown(false);
    countdownShown_ = false;
    control_.stop();
    host_.placeControl(animationArea(setup_.screenWidth, setup_.screenHeight, setup_.playScale));
    // A control that cannot go to a frame gets a copy of the movie that makes the jumps itself; a
    // movie that cannot be rewritten (LZMA, ActionScript 3, damaged) plays as it is.
    std::filesystem::path movie = setup_.movieFile;
    jumpsInMovie_ = !control_.canGotoFrame() && !setup_.jumpMovieFile.empty() &&
                    writeSwfWithFrameJumps(setup_.movieFile, setup_.jumpMovieFile, screensaverFrameJumps);
    if (jumpsInMovie_) movie = setup_.jumpMovieFile;
    control_.loadMovie(0, movie);
    if (!jumpsInMovie_ && control_.totalFrames() > kStartFrame) control_.gotoFrame(kStartFrame);
    control_.setLoop(true);
    control_.play();
    phase_ = Phase::Animation;
    host_.startWatch(FlashTimer::Loop, kLoopWatchMs);
}

void FlashSaverRun::loopTick() {
    if (phase_ != Phase::Animation) return;
    const int total = control_.totalFrames();
    if (!jumpsInMovie_ && total > kLongMovieFrames && control_.currentFrame() >= total - kLoopLeadFrames) {
        control_.gotoFrame(kLoopBackFrame);
        control_.play();
    }
    host_.repaintControl();
}

void FlashSaverRun::foregroundTick() {
    if (phase_ == Phase::Ended) return;
    host_.keepSystemSaverOff();
    if (host_.foregroundIsOurs()) {
        misses_ = 0;
        return;
    }
    host_.takeForeground();
    if (++misses_ > kMaxMisses) end();
}

void FlashSaverRun::input(FlashInput input, std::int64_t nowMs) {
    if (phase_ == Phase::Ended) return;
    if (input == FlashInput::LeftButton && started_ && clip_.state == ClipState::Ready && !clip_.link.empty() &&
        nowMs - clip_.durationMs - startMs_ < 0 && isOpenableClipLink(clip_.link))
        host_.openLink(clip_.link);
    end();
}

void FlashSaverRun::end() {
    if (phase_ == Phase::Ended) return;
    phase_ = Phase::Ended;
    for (FlashTimer t : {FlashTimer::Clip, FlashTimer::Loop, FlashTimer::Foreground}) host_.stopWatch(t);
    control_.stop();
    host_.closeWindow();
}

}  // namespace kalimo
