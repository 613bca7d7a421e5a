#pragma once

#include "live/ORVOPreviewNetworkPolicy.h"

#include <QObject>
#include <QString>

namespace orvo {

// The preview network policy chosen for every Director window, persisted in
// the settings under "director.previewNetworkPolicy". Settings announce no
// changes, so one instance is shared by all windows: each listens to
// rawChanged and re-selects its streams. Main thread only.
class PreviewPolicySetting : public QObject {
    Q_OBJECT

public:
    static inline const QString settingsKey = QStringLiteral("director.previewNetworkPolicy");

    // Reads the stored text; "automatic" when there is none.
    explicit PreviewPolicySetting(QObject* parent = nullptr);

    // The stored text exactly as it is, even when it names no policy.
    QString raw() const { return m_raw; }
    // The stored text as a policy; text that names none counts as automatic.
    ORVOPreviewNetworkPolicy policy() const;

    // Stores a policy's raw value. Storing the current text changes nothing.
    void setPolicy(ORVOPreviewNetworkPolicy policy);
    void setRaw(const QString& raw);

signals:
    void rawChanged();

private:
    QString m_raw;
};

} // namespace orvo
