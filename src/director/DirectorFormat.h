#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace orvo::director {

// Numbers in the Director's texts are formatted as printf formats them
// (round half to even of the binary value), always with a decimal point:
// the pattern runs under the C numeric locale whatever the user's locale.
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    void* m_previous = nullptr;
};

template <typename... Args>
QString format(const char* pattern, Args... args)
{
    const CNumericLocale numeric;
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    if (length < 0)
        return {};
    QByteArray buffer(length + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), pattern, args...);
    buffer.chop(1);
    return QString::fromUtf8(buffer);
}

} // namespace orvo::director
