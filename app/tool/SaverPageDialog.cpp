// kalimo-tool dialog saverpage: the screensaver settings page alone in a window, with the music
// worker, the task worker and the render thread of the program, so that every control works
// against the real configuration and playlist of KALIMO_HOME. "预 览" plays through the same show
// code as `kalimo-tool play`.
#include "ToolCommand.h"
#include "ToolDialog.h"

#include "core/AppContext.h"
#include "platform/SystemProcess.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "platform/web/WebModule.h"
#include "platform/x11/XRandrModes.h"
#include "ui/FlashProbe.h"
#include "saver/ShowWorkers.h"
#include "ui/SaverShow.h"
#include "platform/qt/QtDisplay.h"
#include "ui/SaverPage.h"
#include "app/web/WebModule.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace kalimo::tool {
namespace {

std::vector<ScreenMode> displayModes() {
    platform::XRandrModeSource xrandr;
    auto modes = xrandr.modes();
    if (modes.empty())
        if (QScreen* screen = QGuiApplication::primaryScreen())
            modes.push_back({screen->size().width(), screen->size().height()});
    return modes;
}

int saverPageDialog(const std::vector<std::string>&) {
    AppContext& ctx = app();
    // The song check runs the program's -MusicCheck role: the program beside this tool. It goes
    // after the workers that use it.
    platform::SystemProcess checkProcess(ctx.executablePath.parent_path() / "kalimo");
    // The dialog's workers; they are stopped and joined when it returns.
    ShowWorkers workers(ctx);
    MusicRuntime& music = workers.music;
    if (!workers.startMusicWorker(&platform::makeSystemAudio)) return fail("建立线程错误4！");
    if (!workers.startTaskWorker(checkProcess, &platform::makeSystemAudio)) return fail("建立线程错误3！");
    if (!workers.startLoadThread()) return fail("建立线程错误1！");

    const bool flashPlayer = !web::findRuffleDirectory().empty();
    SaverPageSetup setup = saverPageSetupFor(ctx, music.control);
    setup.modes = displayModes();
    setup.watchdog = [&music] {
        if (music.musicWorker) music.musicWorker->watchdogTick();
    };
    SaverPageModel model(setup);
    model.open();
    if (!flashPlayer) model.setFlashAdvice(web::missingFlashPlayerAdvice());

    SaverPageServices services;
    if (flashPlayer)
        services.probeFlash = [](std::function<void(bool)> done) { probeFlash(webmodule::flashViewFactory(), std::move(done)); };
    // TEST_FUNCTION_FLAG's "9": a fresh music worker that moves on to the next song. The other test
    // keys open windows of the main program; here they do nothing.
    services.testAction = [&workers](TestAction action) {
        if (action != TestAction::RestartMusic) return;
        if (workers.startMusicWorker(&platform::makeSystemAudio)) workers.music.control->request(MusicCommand::Next);
    };
    SaverPage* pagePtr = nullptr;
    services.startShow = [&ctx, &workers, flashPlayer, &pagePtr](const PreviewResult& preview) {
        if (preview.type == kSaverChannel) return;  // the channel window comes with the web roles
        ShowOptions options;
        options.context = &ctx;
        options.holder = &workers.holder;
        options.showSession = &workers.show;
        options.music = workers.music.control;
        options.file = preview.file;
        options.outputWidth = preview.output.width;
        options.outputHeight = preview.output.height;
        // The show window paints through the Qt display; without it an album does not play.
        options.makeDisplay = &makeWindowDisplay;
        if (flashPlayer) options.makeControl = webmodule::flashViewFactory();
        runPreviewShow(options, preview.type == kSaverFlash, [&](bool showing) {
            if (!pagePtr) return;
            if (showing) pagePtr->pageTimer().stop();
            else pagePtr->pageTimer().start();
        });
    };
    SaverPage page(model, services);
    pagePtr = &page;
    page.resize(1000, 560);
    page.show();
    const int status = QApplication::exec();
    music.control->request(MusicCommand::Stop);
    ctx.quitFlag = 1;
    workers.stop();
    return status;
}

}  // namespace

KALIMO_TOOL_DIALOG("saverpage", "saverpage  (the screensaver settings page: type, file, music and playlist)",
                   saverPageDialog);

}  // namespace kalimo::tool
