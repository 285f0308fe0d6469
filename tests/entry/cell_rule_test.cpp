#include "entry/cell_rule.h"

#include <gtest/gtest.h>

namespace {

using window_rules::CellRule;
using Number = CellRule::Number;

// A whole value held against the rule of its cell, as the import holds one:
// its length first, then the form of its number where the cell holds one.
TEST(RuleBreach, AWholeValueBreaksTheLimitOrTheFormOfItsNumber)
{
    const struct {
        CellRule rule;
        const char* text;
        const char* breach;
    } cases[] = {
        {{5}, "五个汉字啊", ""},
        {{5}, "六个汉字啊啊", "名最多5个字符，这里有6个"},
        {{5, Number::One}, "123456", "名最多5个字符，这里有6个"},
        {{50}, "1O", ""},
        {{50, Number::One}, "", ""},  // whether a cell must be filled is the saver's to say
        {{50, Number::One}, "+1.5", ""},
        {{50, Number::One}, "-0.05", ""},
        {{50, Number::One}, "5+", "名只能录入数字，这里是“5+”"},
        {{50, Number::One}, "1.2.3", "名只能录入数字，这里是“1.2.3”"},
        {{50, Number::One}, "/", "名只能录入数字，这里是“/”"},
        {{50, Number::Measured}, "/", ""},
        {{50, Number::Measured}, "9.9-10.1", ""},
        {{50, Number::Measured}, "/5", "名只能录入数字，这里是“/5”"},
        {{50, Number::Measured}, "-1", "名只能录入数字，这里是“-1”"},
        {{50, Number::Measured}, "10+", "名只能录入数字，这里是“10+”"},
        {{50, Number::Measured}, "1-2-3", "名最多两个数据，这里有3个"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry::rule_breach(c.rule, QStringLiteral("名"), QString::fromUtf8(c.text)).toStdString(),
                  std::string(c.breach))
            << c.text;
}

}  // namespace
