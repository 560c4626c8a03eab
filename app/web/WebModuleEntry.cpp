// The web module's entry: the table of what it makes (app/web/WebModule.h).
#include "app/web/WebModule.h"

#include "platform/web/FlashView.h"
#include "ui/ContentView.h"
#include "ui/UpdateCheckView.h"
#include "ui/WebRoleWindows.h"

#include <QWidget>

namespace kalimo::webmodule {
namespace {

std::unique_ptr<FlashControl> createFlashView(QWidget* parent) { return web::createFlashView(parent); }

ui::UpdateCheckPanel* createUpdateCheck(AppContext& ctx, ConfigStore& config, Process& process, QWidget* settingsPage,
                                        ui::UpdateCheckPanel::Hooks hooks) {
    return new ui::UpdateCheckView(ctx, config, process, settingsPage, std::move(hooks));
}

std::unique_ptr<QWidget> createChannelWindow(const AppContext& ctx, ConfigStore& config, ui::ChannelHooks hooks,
                                             bool testMode) {
    return std::make_unique<ui::ChannelWindow>(ctx, config, std::move(hooks), testMode);
}

std::unique_ptr<QWidget> createAppManageWindow(const appmanage::Args& args) {
    return std::make_unique<ui::AppManageWindow>(args);
}

std::unique_ptr<QWidget> createWebInfoWindow(const AppContext& ctx, ConfigStore& config, const webinfo::Args& args) {
    return std::make_unique<ui::WebInfoWindow>(ctx, config, args);
}

ui::ContentPanel* createContentView(QWidget* parent, ui::ContentPanel::Hooks hooks) {
    return new ui::ContentView(parent, std::move(hooks));
}

const Table kTable = [] {
    Table t;
    t.createFlashView = &createFlashView;
    t.createUpdateCheck = &createUpdateCheck;
    t.createChannelWindow = &createChannelWindow;
    t.createAppManageWindow = &createAppManageWindow;
    t.createWebInfoWindow = &createWebInfoWindow;
    t.createContentView = &createContentView;
    return t;
}();

}  // namespace
}  // namespace kalimo::webmodule

extern "C" __attribute__((visibility("default"))) const kalimo::webmodule::Table* kalimo_web_module() {
    return &kalimo::webmodule::kTable;
}
