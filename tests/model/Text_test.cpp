/*
 * Exercises the text helpers of orvo::text: equality and keys under canonical equivalence, lengths
 * in UTF-8 bytes and in user-perceived characters, hex digit checks, trimming and a collated
 * stable sort. The tests share no state.
 */
#include "model/Text.h"

#include <gtest/gtest.h>

using namespace orvo::text;

TEST(TextHelpers, CanonicalEquivalence)
{
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    EXPECT_TRUE(textEquals(composed, decomposed));
    EXPECT_EQ(canonicalKey(composed), canonicalKey(decomposed));
    EXPECT_FALSE(textEquals(QStringLiteral("cafe"), QStringLiteral("Cafe")));
}

TEST(TextHelpers, LengthsInBytesAndCharacters)
{
    // One sample per UTF-8 width: 1 byte for a, 2 for U+00E9, 3 for U+20AC and 4 for U+1F600,
    // although the last takes two units in the QString.
    EXPECT_EQ(utf8Length(QStringLiteral("a\u00e9\u20ac\U0001F600")), 1 + 2 + 3 + 4);
    // The e with its accent, the flag made of two regional indicators, and the digit 1 count once
    // each.
    EXPECT_EQ(graphemeCount(QStringLiteral("e\u0301\U0001F1E9\U0001F1EA1")), 3);
    EXPECT_EQ(graphemeCount(QString()), 0);
}

TEST(TextHelpers, HexDigitTest)
{
    for (char32_t c : {U'0', U'9', U'a', U'f', U'A', U'F', char32_t(0xFF10), char32_t(0xFF19), char32_t(0xFF21),
             char32_t(0xFF26), char32_t(0xFF41), char32_t(0xFF46)})
        EXPECT_TRUE(isHexDigit(c)) << unsigned(c);
    for (char32_t c : {U'g', U'G', U' ', U':', char32_t(0x0660), char32_t(0xFF27), char32_t(0xFF47), char32_t(0x0301)})
        EXPECT_FALSE(isHexDigit(c)) << unsigned(c);
    EXPECT_TRUE(isHexDigits(QStringLiteral("0aF"), 3));
    // The text does have three units, but the third is a combining mark, so a matching length is
    // not enough.
    EXPECT_FALSE(isHexDigits(QStringLiteral("0a\u0301"), 3));
}

TEST(TextHelpers, Trims)
{
    EXPECT_EQ(trimmedWhitespaceAndNewlines(QStringLiteral(" \n\t x y \r\n\u00a0")), QStringLiteral("x y"));
    EXPECT_EQ(trimmedBlanks(QStringLiteral(" \t\u00a0x y\u2003 ")), QStringLiteral("x y"));
    // Line breaks are not blanks, so they also shield whatever lies behind them.
    EXPECT_EQ(trimmedBlanks(QStringLiteral("\nx\n")), QStringLiteral("\nx\n"));
}

TEST(TextHelpers, CollatedStableSortIsCaseInsensitiveAndStable)
{
    QList<std::pair<QString, int>> items{
        {"beta", 0}, {"Alpha", 1}, {"alpha", 2}, {"ALPHA", 3}, {"item 10", 4}, {"item 9", 5}};
    localizedStableSort(items, [](const auto& item) { return item.first; });
    QList<int> order;
    for (const auto& item : items)
        order.append(item.second);
    // Case-insensitive ties keep their order; no numeric mode ("10" before "9").
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 0, 4, 5}));
}
