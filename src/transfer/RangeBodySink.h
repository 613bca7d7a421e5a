#pragma once

#include "transfer/HttpBodySink.h"
#include "transfer/RangeWriter.h"

#include <QString>

#include <exception>
#include <memory>

namespace orvo {

// The body of one range reply on its way into a RangeWriter. The body is
// streamed once the reply's head has passed its checks (and only when the
// identity headers name the expected file: another file's bytes are
// counted, never kept); the whole reply is judged when it ends, with the
// same checks in the same order as a reply held in memory. A range that is
// not accepted leaves the writer as it was before the range.
class RangeBodySink final : public HttpBodySink {
public:
    RangeBodySink(std::shared_ptr<RangeWriter> writer, QString path, qint64 start, qint64 end, qint64 expectedTotal,
        QString expectedDigest);

    bool begin(const HttpReply& head) override;
    bool write(const char* data, size_t length) override;
    void finish(const HttpReply& reply) override;

    // Once the request is over: throws why the range was not kept, if it
    // was not.
    void rethrowFailure() const;

private:
    std::shared_ptr<RangeWriter> m_writer;
    QString m_path; // for the log
    qint64 m_start;
    qint64 m_end;
    qint64 m_expectedTotal;
    QString m_expectedDigest;
    bool m_writing = false; // beginRange was called
    std::exception_ptr m_writeFailure;
    std::exception_ptr m_failure;
};

} // namespace orvo
