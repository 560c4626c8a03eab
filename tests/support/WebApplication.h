#pragma once
// The application of a test program that runs the web engine. Unlike the plain one it is deleted at
// the end of the run, while Qt is still whole: the engine's threads must stop before Qt goes.

#include "platform/web/WebModule.h"
#include "support/Application.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace kalimo::test {

inline QApplication* webApplicationMade = nullptr;

class DeleteWebApplication : public ::testing::Environment {
public:
    void TearDown() override {
        delete webApplicationMade;
        webApplicationMade = nullptr;
    }
};
inline const auto* const kDeleteWebApplication = ::testing::AddGlobalTestEnvironment(new DeleteWebApplication);

// Made on first use. The caller sets its own environment (proxies, player folders) before that.
inline QApplication& webApplication() {
    if (!webApplicationMade) {
        // The web engine cannot run its sandbox as root; tests run that way on CI machines.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        web::prepareWebEngineBeforeApplication();
        webApplicationMade = &application<QApplication>();
    }
    return *webApplicationMade;
}

}  // namespace kalimo::test
