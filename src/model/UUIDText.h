#pragma once

#include <QString>

namespace orvo {

// True for the standard 36-character UUID text: 8, 4, 4, 4 and 12 ASCII
// hexadecimal digits of either case joined by hyphens. Nothing else passes:
// no braces, no surrounding blanks, no full-width digits.
bool isStandardUUIDText(const QString& value);

} // namespace orvo
