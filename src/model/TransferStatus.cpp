/*
 * Computes download progress in floating point: 50 of 200 bytes gives 0.25, 300 of 200 gives 1.
 */
#include "model/TransferStatus.h"

#include <algorithm>

namespace orvo {

double TransferStatus::progress() const
{
    if (totalBytes < 1)
        return 0.0;
    return std::min(static_cast<double>(completedBytes) / static_cast<double>(totalBytes), 1.0);
}

} // namespace orvo
