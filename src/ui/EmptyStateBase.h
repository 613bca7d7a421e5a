#pragma once

#include "ui/TextStyle.h"

#include <QString>
#include <QWidget>

namespace orvo::ui {

class SymbolImage;
class TextLabel;

// The structure both empty-state messages share: image, title and detail in
// a centred column that fills the space offered. The two differ in measures.
class EmptyStateBase : public QWidget {
    Q_OBJECT
public:
    struct Measures {
        int spacing;
        int imageSize;
        TextStyle titleStyle;
        bool titleBold;
        TextStyle detailStyle;
        int inset;
    };

    void setTitle(const QString& title);
    void setSymbol(const QString& symbolName);
    void setDetail(const QString& detail);

    QString title() const;
    QString symbolName() const;
    QString detail() const;

protected:
    EmptyStateBase(const Measures& measures, const QString& title, const QString& symbolName, const QString& detail,
        QWidget* parent);

private:
    SymbolImage* m_image;
    TextLabel* m_title;
    TextLabel* m_detail;
};

} // namespace orvo::ui
