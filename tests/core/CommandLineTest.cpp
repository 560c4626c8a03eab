#include "core/CommandLine.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

struct FieldCase {
    const char* text;
    int n;
    const char* decode;
    const char* expected;
};

TEST(CommandFieldTest, Fields) {
    const FieldCase cases[] = {
        {"/opt/kalimo/kalimo ,-Hide", 1, "", "/opt/kalimo/kalimo "},
        {"/opt/kalimo/kalimo ,-Hide", 2, ".*", "-Hide"},
        {"/opt/kalimo/kalimo", 2, ".*", "0"},                       // missing field reads "0"
        {"a, \t b", 2, "", "b"},                                     // leading blanks dropped
        {"a,x*y.z", 2, "*", "x,y.z"},                               // decode set turns into commas
        {"a,x\ty", 2, "", "x y"},                                    // tabs become blanks
        {"a, \r\nb", 2, "", "\r\nb"},                               // a line break is no blank
        {"a,b", 0, "", ""},
        {"a,b", 40, "", "0"},                                        // past the padding
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandField(c.text, c.n, c.decode), c.expected) << c.text << " field " << c.n;
}

}  // namespace
}  // namespace kalimo
