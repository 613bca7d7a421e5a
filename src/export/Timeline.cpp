/*
 * Parses frame rate texts and writes a timeline as an FCPXML 1.7 document. Timeline::text first
 * refuses texts that XML cannot hold, then writes a format and an asset for each clip, and after
 * them the asset clips that refer to these by number. Times held as doubles go through seconds,
 * which turns them into fractions. XmlText escapes nothing, so names and locations pass through
 * xmlEscape on the way to it.
 */
#include "export/Timeline.h"

#include "export/DriftEngine.h"

#include <QDir>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace orvo {

namespace DriftEngine {

namespace {

DriftExportError invalidRate()
{
    return DriftExportError::invalid(QStringLiteral("Invalid timeline frame rate."));
}

// A whole text in the C library's floating-point syntax (C locale): signs,
// exponents, hexadecimal forms, infinity and not-a-number, with nothing
// before or after it.
std::optional<double> readNumber(const QString& text)
{
    // Created on the first call and kept for the life of the process. Plain strtod follows the
    // current locale, where the decimal sign may be a comma, so "29.97" could stop at the point.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    switch (bytes.front()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return std::nullopt; // strtod would skip it
    default:
        break;
    }
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // Also refuses a text with a NUL inside, which ends the C string early.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

DriftExportError timeOutOfRange()
{
    return DriftExportError::invalid(QStringLiteral("A timeline time is too large to be written."));
}

} // namespace

// Takes a fraction such as "30000/1001" or a single number such as "25", and returns a value above
// zero or throws.
double fpsValue(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() == 2) {
        const std::optional<double> numerator = readNumber(pieces[0]);
        const std::optional<double> denominator = readNumber(pieces[1]);
        // When a part is no number or the denominator is not positive, the text falls through to
        // the reading as a whole, which stops at the slash and so ends in the same error.
        if (numerator && denominator && *denominator > 0) {
            const double rate = *numerator / *denominator;
            if (rate > 0)
                return rate;
            throw invalidRate();
        }
    }
    const std::optional<double> whole = readNumber(text);
    if (whole && *whole > 0)
        return *whole;
    throw invalidRate();
}

// Writes a time as a fraction of seconds. For 2.5 the first term 2 gives 2/1 with 0.5 left over;
// its inverse 2 is the next term and gives (2*2+1)/(2*1+0), so the result is "5/2s". The sign goes
// to the numerator. A value that is not finite becomes "0s".
QString seconds(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0s");
    const qint64 sign = value < 0 ? -1 : 1;
    double x = std::fabs(value);
    double a = std::floor(x);
    // Keeps the first conversion of `a` to qint64 in range.
    if (!(a < 9223372036854775808.0)) // 2^63
        throw timeOutOfRange();

    // Convergents of the continued fraction of |value|; the last one whose
    // denominator stays within a million wins.
    qint64 h1 = 1, k1 = 0, h2 = 0, k2 = 1;
    qint64 h = 0, k = 0;
    for (;;) {
        const qint64 term = qint64(a);
        // When k overflows it is past the limit anyway; h is only needed
        // when k is not.
        qint64 product = 0;
        // The first pass cannot end here, since k1 = 0 and k2 = 1 make k = 1 whatever the term.
        // The starting pair 1/0 is therefore never returned, and h1/k1 is a real convergent by the
        // time it is used.
        if (__builtin_mul_overflow(term, k1, &product) || __builtin_add_overflow(product, k2, &k) || k > 1000000) {
            h = h1;
            k = k1;
            break;
        }
        // The numerator can overflow for a large value while the denominator is still small; this
        // throws rather than settling for the coarser fraction before it.
        if (__builtin_mul_overflow(term, h1, &product) || __builtin_add_overflow(product, h2, &h))
            throw timeOutOfRange();
        const double rest = x - a;
        // A rest of 0 would divide by zero, and rounding noise would be inverted into a huge false
        // term. The bound also keeps the next x near 10^12 at most, so its conversion to qint64
        // stays in range.
        if (rest < 0.000000000001)
            break;
        x = 1 / rest;
        a = std::floor(x);
        h2 = h1;
        k2 = k1;
        h1 = h;
        k1 = k;
    }
    return QString::number(sign * h) + QLatin1Char('/') + QString::number(std::max<qint64>(k, 1)) + QLatin1Char('s');
}

QString xmlEscape(const QString& text)
{
    QString result = text;
    // The ampersand must go first, or the "&" of the entities added after it would be escaped
    // again. Tabs and line breaks become character references because an XML parser turns the
    // plain characters into spaces inside an attribute value.
    result.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('\t'), QLatin1String("&#9;"))
        .replace(QLatin1Char('\n'), QLatin1String("&#10;"))
        .replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return result;
}

} // namespace DriftEngine

namespace {

// Characters of XML 1.0 (its Char production); anything else, such as other
// control characters or a lone surrogate, makes the document ill-formed.
bool isXmlText(const QString& text)
{
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    while (p < end) {
        char32_t c = p->unicode();
        if (p->isHighSurrogate() && p + 1 < end && p[1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(p[0], p[1]);
            p += 2;
        } else {
            // A lone surrogate comes through here with its own value, 0xD800 to 0xDFFF, which lies
            // in none of the ranges below.
            ++p;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

void requireXmlText(const QString& text, const char* what)
{
    if (!isXmlText(text))
        throw DriftExportError::invalid(
            QString::fromUtf8(what) + QStringLiteral(" holds a character that the timeline cannot store."));
}

// Start tags with attributes in the order given; values are written as
// passed, so data texts must already be escaped.
class XmlText {
public:
    using Attributes = std::initializer_list<std::pair<const char*, QString>>;

    // Nothing tracks open elements, so the caller must pair each open with a close of the same
    // name, innermost first.
    void open(const char* name, Attributes attributes = {})
    {
        startTag(name, attributes);
        m_text += QLatin1Char('>');
    }
    void empty(const char* name, Attributes attributes)
    {
        startTag(name, attributes);
        m_text += QLatin1String("/>");
    }
    void close(const char* name) { m_text += QLatin1String("</") + QLatin1String(name) + QLatin1Char('>'); }
    void content(const QString& text) { m_text += text; }
    // Moves the text out, so it has to be the last call on the object.
    QString take() { return std::move(m_text); }

private:
    void startTag(const char* name, Attributes attributes)
    {
        m_text += QLatin1Char('<') + QLatin1String(name);
        for (const auto& [key, value] : attributes)
            m_text += QLatin1Char(' ') + QLatin1String(key) + QLatin1String("=\"") + value + QLatin1Char('"');
    }

    QString m_text;
};

// A clip format's frame duration from the container's exact rate where it
// is known (1001/30000s, not a rounded approximation of the float rate).
QString frameDuration(const MediaInfo& media)
{
    // Swapping the two parts inverts the rate without any division. A record read from JSON has no
    // fraction and takes the approximation below.
    if (media.exactFrameRate)
        return QString::number(media.exactFrameRate->denominator) + QLatin1Char('/')
            + QString::number(media.exactFrameRate->numerator) + QLatin1Char('s');
    return DriftEngine::seconds(1 / media.fps);
}

} // namespace

QString Timeline::text() const
{
    using DriftEngine::seconds;
    using DriftEngine::xmlEscape;

    // Escaping cannot rescue these characters, as XML 1.0 forbids them even as character
    // references. The check therefore comes before any writing.
    requireXmlText(projectName, "The project name");
    requireXmlText(takeId, "The take id");
    for (const Clip& clip : clips) {
        requireXmlText(clip.cameraId, "A camera id");
        requireXmlText(clip.fileURL, "A file location");
    }

    // Above a million frames per second the rational time of one frame is
    // 0/1s, which no editor can use as a frame duration.
    const QString timelineFrame = seconds(1 / rate);
    // At a rate of 2000000 the second denominator would pass the million limit in seconds, which
    // then falls back to 0/1.
    if (timelineFrame.startsWith(QLatin1String("0/")))
        throw DriftExportError::invalid(QStringLiteral("Invalid timeline frame rate."));

    XmlText xml;
    xml.content(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n"));
    xml.open("fcpxml", {{"version", QStringLiteral("1.7")}});
    xml.open("resources");
    xml.empty("format",
        {{"id", QStringLiteral("timeline-format")}, {"frameDuration", timelineFrame}, {"width", QString::number(width)},
            {"height", QString::number(height)}});
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const Clip& clip = clips[i];
        // Numbers start at 1 and follow the order of `clips`. The second loop must count the same
        // way, since its "asset-" and "format-" references are matched to these ids by number
        // alone.
        const QString n = QString::number(i + 1);
        xml.empty("format",
            {{"id", QStringLiteral("format-") + n}, {"frameDuration", frameDuration(clip.media)},
                {"width", QString::number(clip.media.width)}, {"height", QString::number(clip.media.height)}});
        xml.empty("asset",
            {{"id", QStringLiteral("asset-") + n}, {"name", xmlEscape(clip.cameraId)}, {"src", xmlEscape(clip.fileURL)},
                {"start", QStringLiteral("0s")}, {"duration", seconds(clip.media.duration)},
                {"hasVideo", QStringLiteral("1")},
                {"hasAudio", clip.media.hasAudio ? QStringLiteral("1") : QStringLiteral("0")},
                {"format", QStringLiteral("format-") + n}});
    }
    xml.close("resources");
    xml.open("event", {{"name", xmlEscape(projectName)}});
    xml.open("project", {{"name", xmlEscape(takeId)}});
    const QString total = seconds(totalLength);
    xml.open("sequence",
        {{"format", QStringLiteral("timeline-format")}, {"duration", total}, {"tcStart", QStringLiteral("0s")},
            {"tcFormat", QStringLiteral("NDF")}, {"audioLayout", QStringLiteral("stereo")},
            {"audioRate", QStringLiteral("48k")}});
    xml.open("spine");
    // One gap fills the spine for the whole length and the clips hang from it. Each has its own
    // lane, so clips may overlap in time, and because the gap starts at 0s their offsets are plain
    // timeline times.
    xml.open("gap",
        {{"name", QStringLiteral("Orvo take")}, {"offset", QStringLiteral("0s")}, {"start", QStringLiteral("0s")},
            {"duration", total}});
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const Clip& clip = clips[i];
        const QString n = QString::number(i + 1);
        const Placement& p = clip.placement;
        xml.open("asset-clip",
            {{"ref", QStringLiteral("asset-") + n}, {"format", QStringLiteral("format-") + n},
                {"name", xmlEscape(clip.cameraId)}, {"lane", n}, {"offset", seconds(p.start)},
                {"start", QStringLiteral("0s")}, {"duration", seconds(p.duration)},
                {"srcEnable", QStringLiteral("all")}});
        xml.open("note");
        xml.content(QStringLiteral("Orvo linked A/V timing; verify head, middle and tail in Resolve."));
        xml.close("note");
        // Two points tie clip time to media time, and the straight line between them carries the
        // drift correction. With a duration of 10, a sourceStart of 0.5 and a sourceEnd of 10.501,
        // the clip shows 10.001 s of media in 10 s.
        xml.open("timeMap", {{"frameSampling", QStringLiteral("floor")}, {"preservesPitch", QStringLiteral("1")}});
        xml.empty("timept",
            {{"time", QStringLiteral("0s")}, {"value", seconds(p.sourceStart)}, {"interp", QStringLiteral("linear")}});
        xml.empty("timept",
            {{"time", seconds(p.duration)}, {"value", seconds(p.sourceEnd)}, {"interp", QStringLiteral("linear")}});
        xml.close("timeMap");
        xml.close("asset-clip");
    }
    xml.close("gap");
    xml.close("spine");
    xml.close("sequence");
    xml.close("project");
    xml.close("event");
    xml.close("fcpxml");
    return xml.take();
}

QString Timeline::fileURL(const QString& path)
{
    // Unreserved characters stay as they are; of the rest, what a path
    // segment may hold besides "/".
    return QStringLiteral("file://")
        + QString::fromLatin1(QDir::current().absoluteFilePath(path).toUtf8().toPercentEncoding("/!$&'()*+,;=:@"));
}

} // namespace orvo
