#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace orvo {

// One line of the activity log. Each entry gets its own id, so two lines
// with the same text at the same moment stay distinct.
struct ActivityEntry {
    ActivityEntry(QDateTime date, QString message, bool isError = false)
        : id(QUuid::createUuid()), date(std::move(date)), message(std::move(message)), isError(isError)
    { }

    QUuid id;
    QDateTime date;
    QString message;
    bool isError = false;

    friend bool operator==(const ActivityEntry&, const ActivityEntry&) = default;
};

} // namespace orvo
