#pragma once

#include "transfer/TransferProtocolError.h"
#include "transfer/TransportError.h"

#include "support/Printing.h"

#include <QString>

namespace orvo::test {

// The text of the TransferProtocolError that `call` throws, "transport: "
// and the text of a TransportError, or "<ok>".
template <typename Call>
QString protocolErrorText(Call call)
{
    try {
        call();
    } catch (const TransferProtocolError& error) {
        return error.description();
    } catch (const TransportError& error) {
        return QStringLiteral("transport: ") + error.description();
    }
    return QStringLiteral("<ok>");
}

} // namespace orvo::test
