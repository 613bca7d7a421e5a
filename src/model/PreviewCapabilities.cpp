/*
 * Answers preview questions by exact, case-sensitive membership in the advertised sets.
 */
#include "model/PreviewCapabilities.h"

namespace orvo {

bool PreviewCapabilities::advertisesH264() const
{
    return codecs.contains(QStringLiteral("h264")) && transports.contains(QStringLiteral("h264-avcc-tcp-v1"));
}

bool PreviewCapabilities::supportsPersistentJPEG() const
{
    // Modes 4 and 5 must both be present; {4} alone fails.
    return transports.contains(QStringLiteral("jpeg-tcp-v1")) && persistentModes.contains(4)
        && persistentModes.contains(5);
}

} // namespace orvo
