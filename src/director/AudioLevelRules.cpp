#include "director/AudioLevelRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvo::director {

double meterFraction(double levelDB)
{
    // std::clamp would pass NaN through.
    if (std::isnan(levelDB))
        return 0;
    // For example, -15 dB gives 45 / 60 = 0.75.
    return std::clamp((levelDB + 60.0) / 60.0, 0.0, 1.0);
}

MeterColor meterColor(double levelDB)
{
    // Exactly -6 dB is yellow, exactly -18 dB green.
    if (levelDB > -6)
        return MeterColor::red;
    if (levelDB > -18)
        return MeterColor::yellow;
    return MeterColor::green;
}

double shownLevelDB(double levelDB)
{
    return std::isnan(levelDB) ? levelDB : std::clamp(levelDB, -maximumShownLevelDB, maximumShownLevelDB);
}

QString levelText(const std::optional<LiveCamera>& camera, const QDateTime& now)
{
    if (!camera || !camera->isOnline(now))
        return QStringLiteral("OFFLINE");
    // A level is shown within +-999 dB: what a phone sends beyond that says
    // nothing more and must not widen the strip or the tile it stands in.
    char buffer[64];
    std::snprintf(
        buffer, sizeof buffer, "L %.0f  R %.0f dB", shownLevelDB(camera->leftDB), shownLevelDB(camera->rightDB));
    return QString::fromLatin1(buffer);
}

std::pair<double, double> meterLevels(const std::optional<LiveCamera>& camera, const QDateTime& now)
{
    if (!camera || !camera->isOnline(now))
        return {silentLevelDB, silentLevelDB};
    return {camera->leftDB, camera->rightDB};
}

} // namespace orvo::director
