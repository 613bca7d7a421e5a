/*
 * Supplies the rules by which strings are compared, measured, lower-cased, trimmed and sorted.
 * textEquals and canonicalKey use the same NFC normalisation, so two texts are equal exactly when
 * their keys are. The functions keep no state except in Collation, whose methods share one
 * mutex-guarded locale and a collator built on demand.
 */
#include "model/Text.h"

#include <QCollator>
#include <QMutex>
#include <QTextBoundaryFinder>

#include <unicode/ustring.h>

#include <optional>

namespace orvo::text {

bool textEquals(QStringView a, QStringView b)
{
    // Identical texts skip both normalisations. Otherwise an accented letter written as one code
    // point equals the same letter written as base plus combining mark.
    if (a == b)
        return true;
    return a.toString().normalized(QString::NormalizationForm_C)
        == b.toString().normalized(QString::NormalizationForm_C);
}

QString canonicalKey(const QString& value)
{
    return value.normalized(QString::NormalizationForm_C);
}

qsizetype utf8Length(const QString& value)
{
    return value.toUtf8().size();
}

QString lowercased(const QString& value)
{
    if (value.isEmpty())
        return value;
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto* source = reinterpret_cast<const UChar*>(value.utf16());
    // Lower-casing rarely lengthens a text; a second pass gets the size.
    QString result(value.size(), Qt::Uninitialized);
    // For "İ" the first pass offers one code unit, ICU reports an overflow and a length of 2, and
    // the second pass fits. The status starts afresh each time because ICU functions do nothing
    // when handed an earlier failure.
    for (int pass = 0; pass < 2; ++pass) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strToLower(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), source,
            int32_t(value.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            break;
        result.resize(length);
        return result;
    }
    // Only for a text ICU cannot take at all: the per-code-point mapping.
    return value.toLower();
}

qsizetype graphemeCount(const QString& value)
{
    if (value.isEmpty())
        return 0;
    // Each successful step closes one cluster: "e" plus a combining accent has its only further
    // boundary at 2, so the count is 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isHexDigit(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F')
        || (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF26) || (c >= 0xFF41 && c <= 0xFF46);
}

bool isHexDigits(const QString& value, qsizetype count)
{
    // Every accepted digit is one BMP code unit that forms a character of
    // its own, so `count` characters are `count` code units.
    if (value.size() != count)
        return false;
    // Half of a surrogate pair lies outside the accepted ranges, so characters beyond the BMP
    // fail.
    for (const QChar c : value)
        if (!isHexDigit(c.unicode()))
            return false;
    return true;
}

QString trimmedWhitespaceAndNewlines(const QString& value)
{
    return value.trimmed();
}

namespace {

bool isBlank(QChar c)
{
    if (c == QLatin1Char('\t'))
        return true;
    return c.category() == QChar::Separator_Space;
}

} // namespace

QString trimmedBlanks(const QString& value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && isBlank(value.at(begin)))
        ++begin;
    // Stopping at begin lets a text of blanks alone end up empty.
    while (end > begin && isBlank(value.at(end - 1)))
        --end;
    return value.mid(begin, end - begin);
}

namespace {

struct CollationState {
    QMutex mutex;
    QLocale locale = QLocale::system();
    std::optional<QCollator> collator;
};

CollationState& collationState()
{
    // Built on first use, which C++ does once even when threads race.
    static CollationState state;
    return state;
}

} // namespace

void Collation::setLocale(const QLocale& locale)
{
    auto& state = collationState();
    QMutexLocker lock(&state.mutex);
    state.locale = locale;
    // Without this, compare would keep sorting by the previous locale.
    state.collator.reset();
}

QLocale Collation::locale()
{
    auto& state = collationState();
    QMutexLocker lock(&state.mutex);
    return state.locale;
}

int Collation::compare(const QString& a, const QString& b)
{
    auto& state = collationState();
    // Held through the comparison, so setLocale cannot destroy the collator while another thread
    // uses it.
    QMutexLocker lock(&state.mutex);
    if (!state.collator) {
        state.collator.emplace(state.locale);
        state.collator->setCaseSensitivity(Qt::CaseInsensitive);
        state.collator->setNumericMode(false);
    }
    return state.collator->compare(a, b);
}

} // namespace orvo::text
