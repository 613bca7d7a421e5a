/*
 * Defines a second category object named orvo.live, so one filter rule governs both.
 */
#include "live/LivePreviewLog.h"

Q_LOGGING_CATEGORY(lcLivePreview, "orvo.live", QtInfoMsg)
