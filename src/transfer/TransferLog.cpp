/*
 * Defines the transfer log category, with info as its default threshold.
 */
#include "transfer/TransferLog.h"

namespace orvo {

Q_LOGGING_CATEGORY(transferLog, "orvo.transfer", QtInfoMsg)

} // namespace orvo
