#pragma once

#include <QString>

namespace orvo::digest {

// SHA-256 digest texts as phones, manifests and the protocol carry them.
//
// A digest text in normalised form: lower-cased, with whitespace and line
// breaks, ":" and "-" removed (the transfer protocol's rule).
QString normalized(const QString& text);

// True when a digest as stored (any case, "AB:CD" or spaced forms, full-width
// digits, all of which the library accepts) names the same digest as
// `computed`, the 64 lower-case digits of a file digest.
bool storedMatchesComputed(const QString& stored, const QString& computed);

} // namespace orvo::digest
