// Control socket: the words it takes, where it lives, and the state it reports.
#include "shell/ControlProtocol.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(ControlProtocolTest, OnlyTheFiveWordsAreTaken) {
    struct Case {
        const char* request;
        std::optional<ControlWord> word;
    } cases[] = {
        {"show", ControlWord::Show},
        {"launch\n", ControlWord::Launch},
        {"preview\r\n", ControlWord::Preview},
        {"state", ControlWord::State},
        {"exit\n", ControlWord::Exit},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"Show", std::nullopt},
        {" show", std::nullopt},
        {"show\nexit", std::nullopt},
        {"exit\n\n", std::nullopt},
        {"showx", std::nullopt},
        {"launch 38365", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseControlWord(c.request), c.word) << c.request;
    EXPECT_FALSE(parseControlWord(std::string(4096, 'a')));
    EXPECT_FALSE(parseControlWord(std::string_view("show\0", 5)));
    for (ControlWord w : {ControlWord::Show, ControlWord::Launch, ControlWord::Preview, ControlWord::State, ControlWord::Exit})
        EXPECT_EQ(parseControlWord(controlWordText(w)), w);
}

TEST(ControlProtocolTest, SocketIsNamedAfterTheProgramFolder) {
    const auto a = controlSocketPath("/opt/kalimo", "/run/user/1000", 1000);
    EXPECT_EQ(a.parent_path(), "/run/user/1000");
    EXPECT_EQ(a.filename().string().rfind("kalimo-", 0), 0u);
    EXPECT_EQ(a, controlSocketPath("/opt/kalimo/", "/run/user/1000", 1000));
    EXPECT_NE(a, controlSocketPath("/opt/kalimo2", "/run/user/1000", 1000));
    EXPECT_EQ(controlSocketPath("/opt/kalimo", nullptr, 1000).parent_path(), "/tmp/kalimo-1000");
    EXPECT_EQ(controlSocketPath("/opt/kalimo", "", 7).parent_path(), "/tmp/kalimo-7");
    EXPECT_EQ(controlSocketPath("/opt/kalimo", "relative", 7).parent_path(), "/tmp/kalimo-7");
    // A socket address holds at most 107 bytes: a deep program folder must not make it longer.
    EXPECT_LT(controlSocketPath("/very/" + std::string(300, 'd'), "/run/user/1000", 1000).string().size(), 60u);
}

TEST(ControlProtocolTest, StateDescribesWindowsTabsAndPages) {
    MainStateInput in;
    in.windows.push_back({"mainWindow", "Kalimo", 171, 44, 1024, 680});
    in.currentPage = 1;
    in.tabs = {"屏幕保护", "系统管理"};
    in.slogan = "s";
    in.skin = 3;
    in.mainVisible = true;
    in.hideState = 2;
    in.pages.push_back({"saverPage", QJsonObject{{"type", 0}}});
    const QJsonObject out = describeMainState(in);
    EXPECT_EQ(out["currentTab"].toString().toStdString(), "屏幕保护");
    EXPECT_EQ(out["skin"].toInt(), 3);
    EXPECT_TRUE(out["mainVisible"].toBool());
    EXPECT_FALSE(out["saverRunning"].toBool());
    EXPECT_EQ(out["hideState"].toInt(), 2);
    EXPECT_EQ(out["tabs"].toArray().size(), 2);
    const QJsonObject window = out["windows"].toArray()[0].toObject();
    EXPECT_EQ(window["name"].toString(), "mainWindow");
    EXPECT_EQ(window["width"].toInt(), 1024);
    EXPECT_EQ(out["saverPage"].toObject()["type"].toInt(), 0);
    in.currentPage = 0;
    EXPECT_EQ(describeMainState(in)["currentTab"].toString(), "");
}

}  // namespace
}  // namespace kalimo
