#pragma once

#include "transfer/TransferProtocolError.h"

#include <QString>

namespace orvo::test {

// The text of the TransferProtocolError that `call` throws, or "<ok>".
template <typename Call>
QString protocolErrorText(Call call)
{
    try {
        call();
    } catch (const TransferProtocolError& error) {
        return error.description();
    }
    return QStringLiteral("<ok>");
}

} // namespace orvo::test
