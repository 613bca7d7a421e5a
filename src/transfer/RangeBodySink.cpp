#include "transfer/RangeBodySink.h"

#include "model/OrvoError.h"
#include "transfer/RangeReplyRules.h"
#include "transfer/TransferLog.h"

namespace orvo {

namespace {

QString describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return userFacingDescription(error);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

RangeBodySink::RangeBodySink(std::shared_ptr<RangeWriter> writer, QString path, qint64 start, qint64 end,
    qint64 expectedTotal, QString expectedDigest)
    : m_writer(std::move(writer)), m_path(std::move(path)), m_start(start), m_end(end), m_expectedTotal(expectedTotal),
      m_expectedDigest(std::move(expectedDigest))
{ }

bool RangeBodySink::begin(const HttpReply& head)
{
    try {
        rangereply::checkRangeReplyHead(head, m_start, m_end, m_expectedTotal);
    } catch (...) {
        return false; // finish() reports it; the body is not needed
    }
    // Read on, for the length is judged before the identity; but nothing of
    // another file is kept.
    if (!rangereply::identityHeadersMatch(head, m_expectedDigest))
        return true;
    try {
        m_writer->beginRange();
        m_writing = true;
    } catch (...) {
        m_writeFailure = std::current_exception();
        return false;
    }
    return true;
}

bool RangeBodySink::write(const char* data, size_t length)
{
    if (!m_writing)
        return true;
    try {
        m_writer->append(data, qint64(length));
    } catch (...) {
        m_writeFailure = std::current_exception();
        return false;
    }
    return true;
}

void RangeBodySink::finish(const HttpReply& reply)
{
    // A write that failed stopped the transfer: its error is the outcome,
    // the reply can no longer be judged.
    std::exception_ptr failure = m_writeFailure;
    if (!failure) {
        try {
            rangereply::checkRangeReply(reply, m_start, m_end, m_expectedTotal, m_expectedDigest);
            if (m_writing)
                m_writer->endRange();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const QString range = QStringLiteral("%1-%2 of %3").arg(m_start).arg(m_end).arg(m_path);
    // The session has already reported a transport failure.
    if (failure && !(reply.failure && !reply.bodyCutShort && !m_writeFailure))
        qCWarning(transferLog).noquote() << "Range" << range << "not kept:" << describe(failure);
    if (failure && m_writing) {
        try {
            m_writer->discardRange();
        } catch (...) {
            qCWarning(transferLog).noquote()
                << "Could not take back the range" << range << ":" << describe(std::current_exception());
        }
    }
    m_failure = failure;
}

void RangeBodySink::rethrowFailure() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

} // namespace orvo
