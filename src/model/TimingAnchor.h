#pragma once

#include <QJsonObject>

namespace orvo {

class JsonObjectReader;

// One event seen in a clip's own media and in the reference camera's media.
// Its JSON keys are snake-case, unlike every other record.
struct TimingAnchor {
    double sourceSeconds = 0;
    double referenceSeconds = 0;
    double confidence = 0;
    double uncertaintyMs = 0;

    static TimingAnchor fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const TimingAnchor&, const TimingAnchor&) = default;
};

} // namespace orvo
