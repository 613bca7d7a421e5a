#include "ui/DisplayText.h"

namespace orvo::ui {

QString oneLine(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return shown;
}

QString joinedAtDots(const QString& text)
{
    QString joined;
    joined.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        joined += text.at(i);
        if (text.at(i) == QLatin1Char('.') && i > 0 && i + 1 < text.size() && text.at(i - 1).isLetterOrNumber()
            && text.at(i + 1).isLetterOrNumber())
            joined += QChar(0x2060); // word joiner
    }
    return joined;
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // A tooltip is rich text whenever Qt guesses so from the text; a text
    // of its own that looks like markup must never be read as such.
    return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace orvo::ui
