// Which screen gets the show, a mirror of it or a black cover, as a table of screen layouts (side by
// side on one desktop, separate X screens, cloned outputs, a main screen listed second, a screen
// without area) and the "所有显示器 / 主显示器" choice.
#include "saver/ScreenPlan.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

using R = ScreenRole;

TEST(ScreenPlanTest, RolesForLayoutsAndChoice) {
    const ScreenArea left{0, 0, 0, 1920, 1080, true};
    const ScreenArea right{0, 1920, 0, 1280, 1024, false};
    // Separate X screens: each its own desktop, both at 0, 0.
    const ScreenArea x0{0, 0, 0, 800, 600, true};
    const ScreenArea x1{1, 0, 0, 800, 600, false};
    const ScreenArea clone{0, 0, 0, 1920, 1080, false};
    const ScreenArea smallClone{0, 0, 0, 1024, 768, false};
    const ScreenArea empty{0, 3200, 0, 0, 0, false};
    struct Case {
        const char* name;
        std::vector<ScreenArea> screens;
        bool all;
        std::vector<ScreenRole> roles;
    };
    const std::vector<Case> cases{
        {"one screen, all", {left}, true, {R::Show}},
        {"one screen, main", {left}, false, {R::Show}},
        {"side by side, all", {left, right}, true, {R::Show, R::Mirror}},
        {"side by side, main", {left, right}, false, {R::Show, R::Cover}},
        {"main listed second", {right, left}, true, {R::Mirror, R::Show}},
        {"main listed second, main only", {right, left}, false, {R::Cover, R::Show}},
        {"two X screens at the same place", {x0, x1}, true, {R::Show, R::Mirror}},
        {"two X screens, main", {x0, x1}, false, {R::Show, R::Cover}},
        {"cloned output", {left, clone}, true, {R::Show, R::None}},
        {"cloned output, main", {left, clone}, false, {R::Show, R::None}},
        {"smaller clone inside the main", {left, smallClone, right}, true, {R::Show, R::None, R::Mirror}},
        {"screen without area", {left, empty, right}, true, {R::Show, R::None, R::Mirror}},
        {"no primary marked: the first usable", {empty, {0, 0, 0, 800, 600, false}, right}, false,
         {R::None, R::Show, R::Cover}},
        {"primary without area", {{0, 0, 0, 0, 0, true}, right}, true, {R::None, R::Show}},
        {"no screens", {}, true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(planScreens(c.screens, c.all), c.roles) << c.name;
}

}  // namespace
}  // namespace kalimo
