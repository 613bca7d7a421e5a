#pragma once

#include <QLoggingCategory>

// The live link's category, as the preview stack writes to it.
Q_DECLARE_LOGGING_CATEGORY(lcLivePreview)
