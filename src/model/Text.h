#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <functional>

namespace orvo::text {

// Ids and names compare by canonical equivalence (their NFC forms).
bool textEquals(QStringView a, QStringView b);

// The key under which ids are kept in maps and sets: the NFC form.
QString canonicalKey(const QString& value);

// Length in UTF-8 bytes.
qsizetype utf8Length(const QString& value);

// Full Unicode lower-casing, not tied to a language: a character may become
// several ("İ" gives "i" and a combining dot above) and a capital sigma at
// the end of a word becomes the final small sigma ("ΟΔΟΣ" gives "οδος").
// QString::toLower() maps each code point on its own.
QString lowercased(const QString& value);

// Number of user-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(const QString& value);

// One code point among 0-9, a-f, A-F and their full-width forms.
bool isHexDigit(char32_t codePoint);

// True when the text is exactly `count` user-perceived characters and each is
// a single code point passing isHexDigit.
bool isHexDigits(const QString& value, qsizetype count);

// Removes whitespace and line breaks from both ends.
QString trimmedWhitespaceAndNewlines(const QString& value);

// Removes blanks (spaces, tabs and other space separators, not line breaks)
// from both ends.
QString trimmedBlanks(const QString& value);

// Localized case-insensitive comparison, as every sort of the system uses.
// The locale is process-wide and injectable so that tests can pin it.
class Collation {
public:
    static void setLocale(const QLocale& locale);
    static QLocale locale();
    // <0, 0 or >0.
    static int compare(const QString& a, const QString& b);
};

// Stable ascending sort by the localized case-insensitive order of key(item).
template <typename T, typename Key>
void localizedStableSort(QList<T>& items, Key key)
{
    std::stable_sort(
        items.begin(), items.end(), [&key](const T& a, const T& b) { return Collation::compare(key(a), key(b)) < 0; });
}

} // namespace orvo::text
