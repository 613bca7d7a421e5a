#pragma once

#include <QStringList>
#include <QWidget>

namespace orvo {

// One group of a settings form: a header over a rounded box holding its rows
// of read-only text, a divider between neighbouring rows.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    SettingsSection(const QString& header, const QStringList& rows, QWidget* parent = nullptr);

    QString header() const { return m_header; }
    QStringList rows() const { return m_rows; }

private:
    QString m_header;
    QStringList m_rows;
};

} // namespace orvo
