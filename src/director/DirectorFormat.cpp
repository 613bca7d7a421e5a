#include "director/DirectorFormat.h"

#include <clocale>
#include <locale.h>

namespace orvo::director {

namespace {
// One C locale for the process, made on first use and kept.
locale_t cNumericLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}
} // namespace

CNumericLocale::CNumericLocale()
{
    if (const locale_t c = cNumericLocale(); c != static_cast<locale_t>(nullptr))
        m_previous = uselocale(c);
}

CNumericLocale::~CNumericLocale()
{
    if (m_previous)
        uselocale(static_cast<locale_t>(m_previous));
}

} // namespace orvo::director
