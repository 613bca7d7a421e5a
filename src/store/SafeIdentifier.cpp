#include "store/SafeIdentifier.h"

#include "model/Text.h"

#include <QTextBoundaryFinder>

namespace orvo {

namespace {

// A character counts by its first code point, so a letter followed by
// combining marks stays whole.
bool keepsCharacter(QStringView character)
{
    const QChar lead = character.front();
    const char32_t first = lead.isHighSurrogate() && character.size() > 1
        ? QChar::surrogateToUcs4(lead, character.at(1))
        : char32_t(lead.unicode());
    if (first == U'-' || first == U'_')
        return true;
    const auto category = QChar::category(first);
    switch (category) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString safeIdentifier(const QString& value)
{
    const QString lower = text::lowercased(value);
    QString result;
    result.reserve(lower.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    while (start < lower.size()) {
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = lower.size();
        const QStringView character = QStringView(lower).mid(start, end - start);
        if (keepsCharacter(character))
            result.append(character);
        else
            result.append(QLatin1Char('-'));
        start = end;
    }
    // A character kept whole may still hold a "/" (a prepended mark joins
    // whatever follows it into one character), and a name holding one would
    // be several folder levels.
    for (QChar& c : result)
        if (c == QLatin1Char('/') || c == QChar(u'\0'))
            c = QLatin1Char('-');
    qsizetype begin = 0;
    qsizetype stop = result.size();
    while (begin < stop && result.at(begin) == QLatin1Char('-'))
        ++begin;
    while (stop > begin && result.at(stop - 1) == QLatin1Char('-'))
        --stop;
    return result.mid(begin, stop - begin);
}

} // namespace orvo
