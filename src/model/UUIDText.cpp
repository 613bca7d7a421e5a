/*
 * Checks a UUID text position by position, after its length, without building a QUuid.
 */
#include "model/UUIDText.h"

namespace orvo {

bool isStandardUUIDText(const QString& value)
{
    // QUuid::fromString would also take braces.
    if (value.size() != 36)
        return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        // Hyphens follow the groups: 8 digits end at index 8, and 8 + 1 + 4 gives 13.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace orvo
