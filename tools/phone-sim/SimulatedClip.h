#pragma once

#include "model/TimingAnchor.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace orvo::phonesim {

// One media file that the simulated phone serves: a real file, or generated
// content (deterministic pseudo-random bytes of any size, so that a 1 GiB
// clip needs no disk).
struct SimulatedClip {
    QString clipId;
    QString cameraId;
    QString fileName;
    qint64 sizeBytes = 0;
    QString sha256; // of the whole content, lower-case hexadecimal
    QString path; // the file served, empty for generated content
    quint64 seed = 0;
    // Timing against the take's reference camera, as the catalog offers it.
    std::optional<QString> anchorMeaning;
    QList<TimingAnchor> anchors;

    // Builds the entry and computes its digest. Throws std::runtime_error.
    static SimulatedClip generated(const QString& fileName, qint64 sizeBytes, quint64 seed);
    static SimulatedClip fromFile(const QString& path);

    // Fills `out` with `length` bytes from `offset`; bytes past the end of
    // the content read as 'X' (for replies that run long).
    void read(qint64 offset, char* out, qint64 length) const;
};

// The generated content itself, for benchmarks and tests that compare bytes.
void fillGeneratedBytes(quint64 seed, qint64 offset, char* out, qint64 length);

} // namespace orvo::phonesim
