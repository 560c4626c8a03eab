// The parameter page: recognition, markers, the version rule, the decisions and their effect.
#include "core/Settings.h"
#include "download/ParamScan.h"
#include "download/UpdateCheck.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(ParamScan, VersionRule) {
    struct Case {
        const char* page;
        VersionCompare result;
    };
    std::vector<Case> cases = {
        {"1.1.0.0", VersionCompare::Newer},   {"2.0.0.0", VersionCompare::Newer},
        {"1.0.9.9", VersionCompare::NotNewer}, {"1.0.0.1", VersionCompare::NotNewer},
        {"0.9.0.0", VersionCompare::NotNewer}, {"x.x.x.x", VersionCompare::Malformed},
        {"1.1.0", VersionCompare::Malformed},  {"11.0.0.0", VersionCompare::Malformed},
        {"1,1,0,0", VersionCompare::Malformed}, {"", VersionCompare::Malformed},
    };
    for (const auto& c : cases) EXPECT_EQ(compareVersion(c.page, "1.0.0.1"), c.result) << c.page;
}

TEST(ParamScan, Recognition) {
    const std::string base = "https://content.test/SubPage/";
    struct Case {
        const char* url;
        const char* title;
        bool recognised;
    };
    std::vector<Case> cases = {
        {"https://content.test/SubPage/MainList.htm", "Kalimo 参数", true},
        {"HTTPS://Content.TEST/SubPage/MainList.htm", "Kalimo", true},
        {"https://content.test/SubPage/MainList.htm", "Login", false},
        {"http://captive.portal/login", "Kalimo - sign in", false},
        {"https://content.test.evil/SubPage/MainList.htm", "Kalimo", false},
        {"https://content.test/SubPage/../x.htm", "Kalimo", false},
        {"", "Kalimo", false},
    };
    for (const auto& c : cases) EXPECT_EQ(recognisedParameterPage(c.url, c.title, base), c.recognised) << c.url;
}

TEST(ParamScan, MarkersOncePerDocumentInAnyCase) {
    // As the web engine writes a page: attribute names in lower case, '&' as "&amp;", nested
    // elements (an element-by-element scan would see each marker once per ancestor).
    std::string html = R"(<html><head><title>Kalimo</title></head><body><div><div>
<span defaultparam="1,"></span><span currentver=" 1.0.2.0,"></span>
<a newnavigatepage="http://nav.example/n.htm?a=1&amp;b=2,">n</a>
<i kalimo_webinfo="http://info.example/m.htm, 400,300,1,17,"></i>
<i kalimo_WebInfo="http://other.example/,1,1,1,99,"></i></div></div></body></html>)";
    ParamMarkers m = scanParameterPage(html);
    ASSERT_TRUE(m.defaultParam && m.currentVer && m.newNavigatePage && m.webInfo);
    EXPECT_EQ((*m.defaultParam)[0], "1");
    EXPECT_EQ((*m.currentVer)[0], "1.0.2.0");
    EXPECT_EQ((*m.newNavigatePage)[0], "http://nav.example/n.htm?a=1&b=2");
    ParamDecisions d = decideParameters(m, "1.0.0.1", 0);
    EXPECT_EQ(d.defaultParam, ParamDecisions::DefaultParam::Enable);
    EXPECT_FALSE(d.updateRequired);
    ASSERT_TRUE(d.webInfo);
    EXPECT_EQ(d.webInfo->argument(), "http://info.example/m.htm,400,300,1,17,,");
    EXPECT_EQ(d.lines.size(), 4u);

    // The message already shown starts nothing; a newer version stops the scan there.
    EXPECT_FALSE(decideParameters(m, "1.0.0.1", 17).webInfo);
    ParamDecisions newer = decideParameters(scanParameterPage(R"(<b CurrentVer="1.1.0.0," NewNavigatePage="x,">)"), "1.0.0.1", 0);
    EXPECT_TRUE(newer.updateRequired);
    EXPECT_FALSE(newer.navigatePage);
    // A present DefaultParam other than 1 removes the key; an absent one leaves it.
    EXPECT_EQ(decideParameters(scanParameterPage(R"(<b DefaultParam="0,">)"), "1.0.0.1", 0).defaultParam,
              ParamDecisions::DefaultParam::Remove);
    EXPECT_EQ(decideParameters(scanParameterPage("<b>"), "1.0.0.1", 0).defaultParam,
              ParamDecisions::DefaultParam::Untouched);
}

TEST(ParamScan, PopUpFieldsFromThePageAreChecked) {
    struct Case {
        std::vector<std::string> fields;
        bool accepted;
    };
    std::vector<Case> cases = {
        {{"https://i.example/m.htm", "400", "300", "1", "5"}, true},
        {{"file:///etc/passwd", "400", "300", "1", "5"}, false},
        {{"javascript:alert(1)", "400", "300", "1", "5"}, false},
        {{"http://i.example/-MusicCheck/x", "400", "300", "1", "5"}, false},
        {{"http://i.example/a -DLFile", "400", "300", "1", "5"}, false},
        {{"http://i.example/m.htm", "400", "300", "1", "0"}, false},
        {{"http://i.example/m.htm", "400", "300", "1", "-3"}, false},
        {{"http://i.example/m.htm", "0", "300", "1", "5"}, false},
        {{"http://i.example/m.htm", "99999999", "300", "1", "5"}, false},
        {{"http://i.example/m.htm"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(checkWebInfo(c.fields).has_value(), c.accepted) << c.fields[0];
}

struct RecordingHost : UpdateCheckHost {
    std::vector<std::string> navigated;
    int placedRecognised = -1;
    bool hidden = false, dialog = false;
    int reofferTimers = 0;
    void navigate(const std::string& url) override { navigated.push_back(url); }
    void placeBrowser(bool recognised) override { placedRecognised = recognised; }
    void showHiddenFeatures() override { hidden = true; }
    void openUpdateDialog() override { dialog = true; }
    void startReofferTimer() override { ++reofferTimers; }
};

TEST(UpdateCheck, OnlyTheRealPageTakesEffectAndThePopUpIsOfferedAgain) {
    test::TempDir dir;
    AppContext ctx;
    ctx.webBase = "http://127.0.0.1:1/SubPage/";
    ConfigStore config(dir / "cfty.xl");
    RecordingProcess process;
    RecordingHost host;
    UpdateCheck check(ctx, config, process, host);
    const std::string page = R"(<span DefaultParam="1,"></span><i kalimo_WebInfo="http://i.example/m,400,300,0,8,"></i>)";

    check.loadDue();
    ASSERT_EQ(host.navigated, std::vector<std::string>{"http://127.0.0.1:1/SubPage/MainList.htm"});
    // A portal page titled like ours, at another address: hidden, nothing applied.
    check.documentCompleted("http://portal.example/", "Kalimo", page);
    EXPECT_EQ(host.placedRecognised, 0);
    EXPECT_FALSE(host.hidden);
    EXPECT_TRUE(process.calls.empty());

    check.documentCompleted(check.pageAddress(), "Kalimo 参数", page);
    EXPECT_EQ(host.placedRecognised, 1);
    EXPECT_TRUE(host.hidden);
    EXPECT_EQ(Settings(config).defaultParam(), kHiddenButtonsParam);
    ASSERT_EQ(process.calls.size(), 1u);
    EXPECT_EQ(process.calls[0].args[0], " ,-WebInfo http://i.example/m,400,300,0,8,,");
    EXPECT_EQ(host.reofferTimers, 1);
    check.loadDue();
    EXPECT_EQ(host.navigated.size(), 1u) << "a recognised page is not loaded again";

    EXPECT_FALSE(check.reofferDue(true));  // a show runs: wait
    EXPECT_EQ(process.calls.size(), 1u);
    EXPECT_TRUE(check.reofferDue(false));  // not shown yet: offered again
    EXPECT_EQ(process.calls.size(), 2u);
    Settings(config).setWebInfoId(8);
    EXPECT_TRUE(check.reofferDue(false));
    EXPECT_EQ(process.calls.size(), 2u);
}

TEST(UpdateCheck, WithoutASiteNothingIsRequested) {
    test::TempDir dir;
    AppContext ctx;  // no content site set: webBase empty
    ConfigStore config(dir / "cfty.xl");
    RecordingProcess process;
    RecordingHost host;
    UpdateCheck check(ctx, config, process, host);
    EXPECT_EQ(check.pageAddress(), "");
    check.loadDue();
    EXPECT_TRUE(host.navigated.empty());
}

}  // namespace
}  // namespace kalimo
