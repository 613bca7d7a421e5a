/*
 * Tests a reported codec and mode set; no codec means no persistent JPEG.
 */
#include "model/PreviewTransportStatus.h"

namespace orvo {

bool PreviewTransportStatus::supportsPersistentJPEG() const
{
    return codec && codec->compare(QLatin1String("JPEG"), Qt::CaseInsensitive) == 0 && modes.contains(4)
        && modes.contains(5);
}

} // namespace orvo
