#pragma once

#include "model/OrvoError.h"

#include <QString>

#include <cstddef>

namespace orvo {

// How a preview connection failed. Each case has one fixed text, which is
// what the user reads; two errors are equal when their cases are.
class ORVOPreviewError : public OrvoError {
public:
    enum class Kind { invalidHost, connectionFailed, transportFailed, invalidLength, invalidJPEG };

    explicit ORVOPreviewError(Kind kind);

    static QString text(Kind kind);

    Kind kind() const noexcept { return m_kind; }
    // The case's text; the same as description().
    QString errorDescription() const { return description(); }

    friend bool operator==(const ORVOPreviewError& a, const ORVOPreviewError& b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

size_t qHash(const ORVOPreviewError& error, size_t seed = 0) noexcept;

} // namespace orvo
