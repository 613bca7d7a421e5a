#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

// How the Director shows audio levels in dB (full scale 0).
namespace orvo::director {

// The level meters are fed this when a camera shows no levels.
inline constexpr double silentLevelDB = -60.0;

// The filled share of a meter: (dB + 60) / 60, clamped to 0...1; a value
// that is not a number shows empty.
double meterFraction(double levelDB);

enum class MeterColor { green, yellow, red };
// Red above -6 dB, yellow above -18 dB, green otherwise (strict comparisons).
MeterColor meterColor(double levelDB);

// "L %.0f  R %.0f dB" of the camera's shown levels (below) while it is
// listed and online, "OFFLINE" otherwise. The numbers are printf's:
// round-half-even of the binary value, and -0.4 reads "-0".
QString levelText(const std::optional<LiveCamera>& camera, const QDateTime& now);

// A level as a text shows it: held within +-999 dB, so that what a phone
// sends beyond that cannot widen the strip or the tile it stands in.
inline constexpr double maximumShownLevelDB = 999;
double shownLevelDB(double levelDB);

// The left and right meter values: the camera's levels while it is listed
// and online, silence otherwise.
std::pair<double, double> meterLevels(const std::optional<LiveCamera>& camera, const QDateTime& now);

} // namespace orvo::director
