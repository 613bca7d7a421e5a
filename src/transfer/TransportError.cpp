/*
 * Hands the message to the OrvoError base and stores the kind.
 */
#include "transfer/TransportError.h"

namespace orvo {

TransportError::TransportError(Kind kind, QString message) : OrvoError(std::move(message)), m_kind(kind)
{ }

} // namespace orvo
