/*
 * Brings digest texts into one form so that they can be compared as plain strings.
 */
#include "model/DigestText.h"

#include <QList>

namespace orvo::digest {

namespace {

bool isDropped(char32_t c)
{
    return c == U':' || c == U'-' || QChar::isSpace(c);
}

// Full-width forms of 0-9 and a-f (after lower-casing) to ASCII.
char32_t asciiHex(char32_t c)
{
    // U+FF11, the full-width 1, becomes '1'. Other characters pass unchanged and so fail the later
    // comparison.
    if (c >= 0xFF10 && c <= 0xFF19)
        return U'0' + (c - 0xFF10);
    if (c >= 0xFF41 && c <= 0xFF46)
        return U'a' + (c - 0xFF41);
    return c;
}

} // namespace

QString normalized(const QString& text)
{
    QString result;
    for (const char32_t c : text.toLower().toUcs4())
        if (!isDropped(c))
            result.append(QString::fromUcs4(&c, 1));
    return result;
}

bool storedMatchesComputed(const QString& stored, const QString& computed)
{
    QString folded;
    for (const char32_t c : normalized(stored).toUcs4()) {
        const char32_t ascii = asciiHex(c);
        folded.append(QString::fromUcs4(&ascii, 1));
    }
    // Only the stored side is folded; an upper-case or separated `computed` would not match.
    return folded == computed;
}

} // namespace orvo::digest
