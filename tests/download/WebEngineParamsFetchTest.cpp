// `kalimo-tool params fetch`: the parameter page through the web engine, one fetch per outcome of
// the recognition.
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

const char* kMarkers = R"(<div DefaultParam="1,"></div><i kalimo_WebInfo="http://127.0.0.1:1/m.htm,300,200,2,7,"></i>)";

TEST(WebEngineParamsFetch, OnlyTheRealPageIsRecognised) {
    test::HttpTestServer server;
    server.setPage("MainList.htm", std::string("<html><head><title>Kalimo 参数</title></head><body>") + kMarkers + "</body></html>");
    server.setPage("Login.htm", std::string("<html><head><title>Login</title></head><body>") + kMarkers + "</body></html>");
    server.setPage("portal", std::string("<html><head><title>Kalimo</title></head><body>") + kMarkers + "</body></html>");
    test::TempDir home;
    std::vector<std::string> env = {"KALIMO_HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen",
                                    "QTWEBENGINE_DISABLE_SANDBOX=1",
                                    "KALIMO_WEB_SITE=http://127.0.0.1:" + std::to_string(server.port()),
                                    "http_proxy=", "https_proxy=", "no_proxy=127.0.0.1"};
    struct Case {
        std::vector<std::string> args;
        int status;
        bool recognised;
    };
    std::vector<Case> cases = {
        {{"params", "fetch"}, 0, true},
        {{"params", "fetch", server.url("/SubPage/Login.htm")}, 1, false},
        // Titled like ours but reached through a redirect out of the web base (a captive portal).
        {{"params", "fetch", server.url("/go?portal")}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        test::RunResult r = test::runProgram(KALIMO_TOOL_BIN, c.args, env);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(r.out.find(c.recognised ? "recognised\n" : "not recognised\n") != std::string::npos, true) << r.out;
        EXPECT_EQ(r.out.find("show hidden features") != std::string::npos, c.recognised) << r.out;
        EXPECT_EQ(r.out.find("-WebInfo http://127.0.0.1:1/m.htm,300,200,2,7,,") != std::string::npos, c.recognised) << r.out;
    }
}

}  // namespace
}  // namespace kalimo
