#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace orvo::ui {

class SymbolImage;
class TextLabel;

// The titled frame that the library panels and the Director's studio panels
// share: a header row (symbol and bold caption title, an optional secondary
// subtitle, flexible space), a divider across the full width, then the
// content in all the remaining space. Behind it the regular material in a
// rounded rectangle, with a thin outline over it.
//
// The content fills the space along an axis where its size policy expands;
// along any other axis it keeps its size hint and is placed by `placement`.
class FramedPanel : public QWidget {
    Q_OBJECT
public:
    enum class Placement { topLeading, center };

    struct Measures {
        int headerHeight;
        int headerSideInset;
        int contentInset;
        double cornerRadius;
        Placement placement;
    };

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setSymbol(const QString& symbolName);

    QString title() const;
    QString subtitle() const;
    QString symbolName() const;
    QWidget* content() const { return m_content; }
    // The header row; its height is fixed by the measures.
    QWidget* header() const { return m_header; }

protected:
    // An empty subtitle is left out of the header row.
    FramedPanel(const Measures& measures, const QString& title, const QString& subtitle, const QString& symbolName,
        QWidget* content, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;

private:
    Measures m_measures;
    QWidget* m_header;
    SymbolImage* m_symbol;
    TextLabel* m_title;
    TextLabel* m_subtitle;
    QWidget* m_content;
};

} // namespace orvo::ui
