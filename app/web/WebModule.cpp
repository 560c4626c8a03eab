#include "app/web/WebModule.h"

#include "platform/ExecutablePath.h"
#include "platform/web/WebModule.h"

#include <cstdio>

namespace kalimo::webmodule {

namespace {
std::string& lastProblem() {
    static std::string text;
    return text;
}
}  // namespace

const Table* table() {
    static const Table* loaded = []() -> const Table* {
        std::string error;
        auto entry = reinterpret_cast<Entry>(web::webModuleSymbol(kEntryName, &error));
        const Table* t = entry ? entry() : nullptr;
        if (entry && (!t || t->version != kVersion)) error = "the web module belongs to another build";
        if (!error.empty()) {
            const std::string program = platform::executablePath().filename().string();
            std::fprintf(stderr, "%s: no web content: %s\n", program.c_str(), error.c_str());
            lastProblem() = error;
            return nullptr;
        }
        return t;
    }();
    return loaded;
}

std::string problem() { return lastProblem(); }

FlashControlFactory flashViewFactory() {
    if (web::findRuffleDirectory().empty()) return {};
    return [](QWidget* parent) -> std::unique_ptr<FlashControl> {
        // Not even loaded where it could not run (see FlashView).
        if (!web::webEngineMayRun()) return nullptr;
        const Table* t = table();
        return t ? t->createFlashView(parent) : nullptr;
    };
}

}  // namespace kalimo::webmodule
