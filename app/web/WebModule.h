#pragma once
// The web module's table: every window and control that holds a web view, made by
// libkalimo_web.so (app/web/WebModuleEntry.cpp), which platform/web/WebModule opens on first use.
// A program that shows no web content never loads it, nor the web engine behind it.

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Process.h"
#include "launcher/WebRoleRules.h"
#include "saver/FlashControl.h"
#include "ui/WebWindows.h"

#include <memory>
#include <string>

class QWidget;

namespace kalimo::webmodule {

// Raised whenever the table changes, so that a program never uses a module of another build.
inline constexpr int kVersion = 2;

struct Table {
    int version = kVersion;
    // A Flash view, or null when Ruffle is not installed or cannot run.
    std::unique_ptr<FlashControl> (*createFlashView)(QWidget* parent) = nullptr;
    // The update check's hidden browser on `settingsPage`, which owns it.
    ui::UpdateCheckPanel* (*createUpdateCheck)(AppContext& ctx, ConfigStore& config, Process& process,
                                               QWidget* settingsPage, ui::UpdateCheckPanel::Hooks hooks) = nullptr;
    // The web role windows ("-AppFlat", "-AppManage", "-WebInfo"), each the only window of its process.
    std::unique_ptr<QWidget> (*createChannelWindow)(const AppContext& ctx, ConfigStore& config, ui::ChannelHooks hooks,
                                                    bool testMode) = nullptr;
    std::unique_ptr<QWidget> (*createAppManageWindow)(const appmanage::Args& args) = nullptr;
    std::unique_ptr<QWidget> (*createWebInfoWindow)(const AppContext& ctx, ConfigStore& config,
                                                    const webinfo::Args& args) = nullptr;
    // The web page of a main-window tab, a child of `parent`.
    ui::ContentPanel* (*createContentView)(QWidget* parent, ui::ContentPanel::Hooks hooks) = nullptr;
};

// The module's one exported symbol.
inline constexpr const char* kEntryName = "kalimo_web_module";
using Entry = const Table* (*)();

// The table, loading the module on the first call; null when the module or the web engine is
// missing or cannot start in this process (the reason then goes to stderr once, and problem()
// keeps it).
const Table* table();
// Why table() gave no table, in words; empty when it did (or was not asked yet).
std::string problem();

// A Flash control factory that loads the module when the first control is made. Empty when Ruffle
// is not installed: the shows then go without Flash, as they do when the module cannot be loaded.
FlashControlFactory flashViewFactory();

}  // namespace kalimo::webmodule
