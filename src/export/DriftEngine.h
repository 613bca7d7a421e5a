#pragma once

#include "export/DriftCorrection.h"
#include "export/MediaInfo.h"
#include "model/Clock.h"
#include "model/DriftExportError.h"
#include "model/ORVOProject.h"
#include "model/ORVOTake.h"
#include "model/TimingAnchor.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <stop_token>

// The Resolve export engine: stateless functions, safe on any thread. Every
// refusal is a DriftExportError unless said otherwise; paths are local
// file-system paths.
namespace orvo::DriftEngine {

// SHA-256 of the whole file at `path`, streamed with bounded memory, as 64
// lower-case hexadecimal digits. Throws DriftExportError (missing) "Cannot
// open <path>." when the path is not a readable regular file, and
// FileSystemError when a read fails. Blocks for the whole file, or gives up
// between reads once `stop` is asked for; the result is then empty, never a
// digest.
QString sha256(const QString& path, std::stop_token stop = {});

// Opens the clip file at `path` (local mov/mp4 files only) and checks that
// it can be placed: a positive duration, exactly one video track, at most one
// audio track and a positive frame rate.
MediaInfo mediaInfo(const QString& path);

// Fits a clip's anchors against the reference camera's time; `duration` is
// the clip's media duration in seconds.
DriftCorrection fit(const QList<TimingAnchor>& anchors, double duration);

// The timeline rate of a take's "timelineFPS" text ("num/den" or a number).
double fpsValue(const QString& text);

// A time in seconds as an FCPXML rational time ("1001/30000s"). Throws
// DriftExportError (invalid) for a magnitude the 64-bit arithmetic cannot
// hold (about 9.2e12 s and more).
QString seconds(double value);

// Escapes a text for an attribute value: & " < > and tab, line feed and
// carriage return (which attribute normalisation would turn into spaces).
QString xmlEscape(const QString& text);

// Writes the Resolve export package of `take` into a new folder inside
// `parent` and returns the new folder's absolute path. Blocks; nothing is
// written when a check fails, and a failure after the folder was created
// removes it. `clock` gives the folder's time stamp (local time).
QString exportTake(
    const ORVOProject& project, const ORVOTake& take, const QString& parent, const Clock& clock = Clock::system());

// exportTake on the shared thread pool, awaited; resumes on the caller's
// thread and rethrows the export's own error unchanged.
QCoro::Task<QString> exportTakeAsync(ORVOProject project, ORVOTake take, QString parent, Clock clock = Clock::system());

} // namespace orvo::DriftEngine
