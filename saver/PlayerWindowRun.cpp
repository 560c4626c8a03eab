#include "saver/PlayerWindowRun.h"

#include <chrono>
#include <cstdlib>

namespace kalimo {

std::int64_t playerClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ClipChoice chooseShowClip(ShowSession& show, const ClipChoiceInput& input) {
    show.clipDuration = 0;
    show.clipLink.set({});
    ClipChoice choice = chooseClip(input, show.clipHistory);
    show.clipState = static_cast<std::uint8_t>(choice.state);
    if (choice.state == ClipState::Ready) {
        show.clipDuration = choice.durationMs;
        show.clipLink.set(choice.link);
    }
    show.clipPath.set(choice.clipPath.string());
    return choice;
}

PlayerWindowRun::PlayerWindowRun(PlayerWindowHost& host, PlayerWindowSetup setup)
    : host_(host), setup_(std::move(setup)), control_(setup_.control) {}

void PlayerWindowRun::dropControl() {
    if (!control_) return;
    control_->stop();
    host_.placeControl({});
    control_ = nullptr;
    host_.releaseControl();
}

PixelRect PlayerWindowRun::centredStatus() const {
    return {(setup_.outputWidth - 640) / 2, (setup_.outputHeight - 50) / 2, 640, 50};
}

void PlayerWindowRun::open(std::int64_t nowMs) {
    savedMode_ = host_.currentDisplayMode();
    host_.coverScreen();
    if (control_) control_->setBackgroundColor(0xFFFFFF);
    host_.placeControl({});
    ending_ = false;
    openedMs_ = nowMs;
    host_.armTimer(PlayerTimer::Start, kStartStepDelayMs);
}

void PlayerWindowRun::start(std::int64_t nowMs) {
    if (started_ || ending_) return;
    started_ = true;
    ShowSession& show = *setup_.show;

    DisplayMode wanted = host_.currentDisplayMode();
    wanted.width = setup_.outputWidth;
    wanted.height = setup_.outputHeight;
    wanted.depth = 16;
    host_.setDisplayMode(wanted);
    bool ready = host_.currentDisplayMode().depth == 16;
    if (ready && host_.initDisplay() < 0) {
        host_.releaseSurfaces();
        ready = false;
    }
    if (!ready) {
        // The stage stays 0: nothing is loaded, and the next input ends the show.
        host_.placeStatus(centredStatus());
        statusText_ = kModeFailedText;
        host_.setStatusText(statusText_);
        host_.showStatus(true);
        return;
    }

    PixelRect status = centredStatus();
    if (FlashControl* control = control_) {
        control->setBackgroundColor(0x000000);
        control->setLoop(false);
        const ClipChoice clip = setup_.chooseClip ? setup_.chooseClip() : ClipChoice{};
        // The render thread holds the album back by the clip's time.
        show.clipDuration = clip.state == ClipState::Ready ? clip.durationMs : 0;
        show.clipLink.set(clip.state == ClipState::Ready ? clip.link : std::string());
        if (clip.state == ClipState::Ready) {
            control->loadMovie(0, clip.clipPath);
            control->play();
            const PixelRect area = clipArea(setup_.outputWidth, setup_.outputHeight);
            host_.placeControl(area);
            host_.placeCountdown(countdownLayout(area.x, area.y));
            host_.showCountdown(true);
            countdownShown_ = true;
            clipShowing_ = true;
            status = {area.x, area.y + 490, 640, 50};
        } else {
            dropControl();
        }
    } else {
        // Only the clip variant has a clip: nothing of an earlier one may hold this show back.
        show.clipDuration = 0;
        show.clipLink.set({});
    }
    host_.placeStatus(status);
    statusText_ = kLoadingText;
    host_.setStatusText(statusText_);
    host_.showStatus(true);

    show.playbackStart = nowMs;
    setup_.settings->stage.advance(kStageIdle, kStageLoading);
    host_.armTimer(PlayerTimer::Status, kStatusTimerMs);
    host_.armTimer(PlayerTimer::Focus, kFocusTimerMs);
}

bool PlayerWindowRun::clipOver(std::int64_t nowMs) const {
    const ShowSession& show = *setup_.show;
    return nowMs - show.playbackStart.load() - show.clipDuration.load() + kClipLeadMs > 0;
}

void PlayerWindowRun::statusTick(std::int64_t nowMs) {
    const ShowSession& show = *setup_.show;
    if (clipShowing_ || show.clipDuration.load() > 0) {
        if (!clipOver(nowMs)) {
            if (!countdownShown_) host_.showCountdown(true);
            countdownShown_ = true;
            const std::int64_t d = nowMs - show.playbackStart.load() - show.clipDuration.load();
            const std::string text = std::to_string(std::llabs(d) / 1000);
            if (text != countText_) {
                countText_ = text;
                host_.setCountText(text);
            }
            return;
        }
        if (clipShowing_) {
            clipShowing_ = false;
            host_.showCountdown(false);
            countdownShown_ = false;
            dropControl();
        }
        // Once the clip is gone the loading text stays up until the album plays, and a failed load
        // is said in words, as without a clip.
    }
    const std::uint8_t stage = setup_.settings->stage.load();
    if (stage > 8) {
        host_.disarmTimer(PlayerTimer::Status);
        host_.showStatus(false);
        host_.showCountdown(false);
        countdownShown_ = false;
    } else if (stage == kStageFailed && statusText_ != kLoadFailedText) {
        statusText_ = kLoadFailedText;
        host_.setStatusText(statusText_);
        host_.showStatus(true);
    }
}

void PlayerWindowRun::focusTick(std::int64_t) {
    if (ending_) return;
    const Foreground fg = host_.foreground();
    if (fg == Foreground::None) {
        // Nothing has the foreground (a locked session): the user is not watching.
        host_.disarmTimer(PlayerTimer::Focus);
        end();
        return;
    }
    if (!setup_.testFunctions && fg == Foreground::Other) host_.takeForeground();
}

bool PlayerWindowRun::input(PlayerInput input, PlayerKey key, std::int64_t nowMs) {
    AppContext& ctx = *setup_.context;
    if (input == PlayerInput::Key && key == PlayerKey::F5 && ctx.saverRunning.load()) {
        setup_.settings->screenshotRequest = true;
        return true;
    }
    if (input == PlayerInput::LeftButton && nowMs - openedMs_ < kClickGraceMs) return true;
    if (input == PlayerInput::Key && key == PlayerKey::Space && setup_.settings->stage.load() == kStagePlaying) {
        setup_.settings->pauseFlag = !setup_.settings->pauseFlag.load();
        return false;
    }
    if (ending_) return true;
    const ShowSession& show = *setup_.show;
    if (input == PlayerInput::LeftButton && nowMs - show.playbackStart.load() < show.clipDuration.load()) {
        const std::string link = show.clipLink.get();
        // The link comes from a file: only web addresses go to the shell.
        if (!link.empty() && isOpenableClipLink(link)) host_.openLink(link);
    }
    end();
    return true;
}

void PlayerWindowRun::end() {
    if (ending_) return;
    ending_ = true;
    if (control_) dropControl();
    else host_.placeControl({});
    clipShowing_ = false;
    host_.disarmTimer(PlayerTimer::Focus);
    host_.placeWindow(savedMode_.width, savedMode_.height);
    if (host_.currentDisplayMode().depth != 32) {
        DisplayMode back = savedMode_;
        back.depth = 32;
        host_.setDisplayMode(back);
    }
    host_.armTimer(PlayerTimer::Close, kCloseDelayMs);
}

}  // namespace kalimo
