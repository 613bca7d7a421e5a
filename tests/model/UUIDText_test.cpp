/*
 * Table test of isStandardUUIDText: a text passes only as ASCII hex digits of either case, split
 * 8-4-4-4-12 by hyphens, with nothing before or after.
 */
#include "model/UUIDText.h"

#include <gtest/gtest.h>

using namespace orvo;

TEST(UUIDText, OnlyTheBareStandardFormPasses)
{
    const QString lower = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    struct Case {
        const char* name;
        QString value;
        bool standard;
    };
    // Apart from the empty text, each refused row spoils the valid one in a single respect, so a
    // failure names the broken rule. Index 8 is the first hyphen and index 35 the last digit,
    // which covers both ends of the text.
    const Case cases[] = {
        {"lower case", lower, true},
        {"upper case", lower.toUpper(), true},
        {"mixed case", QStringLiteral("3F2504e0-4f89-11D3-9a0c-0305E82c3301"), true},
        {"empty", QString(), false},
        {"braces", "{" + lower + "}", false},
        {"leading blank", " " + lower, false},
        {"trailing line break", lower + "\n", false},
        {"one digit short", lower.chopped(1), false},
        {"one digit more", lower + "0", false},
        {"no hyphens", QString(lower).remove('-'), false},
        {"hyphen one place off", QStringLiteral("3f2504e04-f89-11d3-9a0c-0305e82c3301"), false},
        {"not a hex digit", QString(lower).replace(0, 1, "g"), false},
        {"full-width digit", QString(lower).replace(0, 1, QChar(0xFF13)), false},
        {"Arabic-Indic digit", QString(lower).replace(35, 1, QChar(0x0661)), false},
        {"hyphen-like dash", QString(lower).replace(8, 1, QChar(0x2010)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isStandardUUIDText(c.value), c.standard) << c.name;
}
