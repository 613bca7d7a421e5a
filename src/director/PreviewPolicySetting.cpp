/*
 * Keeps the setting as raw text, read once at construction, and turns it into a policy on request,
 * so text that names no policy survives until a setter replaces it.
 */
#include "director/PreviewPolicySetting.h"

#include <QSettings>

namespace orvo {

PreviewPolicySetting::PreviewPolicySetting(QObject* parent) : QObject(parent)
{
    const QVariant stored = QSettings().value(settingsKey);
    m_raw = stored.isValid() ? stored.toString() : rawValue(ORVOPreviewNetworkPolicy::automatic);
}

ORVOPreviewNetworkPolicy PreviewPolicySetting::policy() const
{
    return previewNetworkPolicyFromRawValue(m_raw).value_or(ORVOPreviewNetworkPolicy::automatic);
}

void PreviewPolicySetting::setPolicy(ORVOPreviewNetworkPolicy policy)
{
    setRaw(rawValue(policy));
}

void PreviewPolicySetting::setRaw(const QString& raw)
{
    if (raw == m_raw)
        return;
    m_raw = raw;
    QSettings().setValue(settingsKey, raw);
    // Emitted last, so a listener that reads the setting back gets the new text.
    emit rawChanged();
}

} // namespace orvo
