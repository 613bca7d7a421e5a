#pragma once

#include <QString>

namespace orvo::test {

// Absolute path of one small media file made with the ffmpeg command (see
// MediaFixtures.cpp for the recipes). They are made once per build tree, on
// first use, and shared by every test process; a process that finds them
// half-made by another waits for it.
QString mediaFixture(const QString& name);

} // namespace orvo::test
