#pragma once

#include "model/OrvoError.h"

namespace orvo {

// Error of the export engine, also thrown by the library store for its own
// import, merge, pairing and download checks. The description is the
// carried message, whatever the case.
class DriftExportError : public OrvoError {
public:
    enum class Kind { invalid, missing };

    DriftExportError(Kind kind, QString message) : OrvoError(std::move(message)), m_kind(kind) { }

    static DriftExportError invalid(QString message) { return {Kind::invalid, std::move(message)}; }
    static DriftExportError missing(QString message) { return {Kind::missing, std::move(message)}; }

    Kind kind() const noexcept { return m_kind; }

    friend bool operator==(const DriftExportError& a, const DriftExportError& b)
    {
        return a.m_kind == b.m_kind && a.description() == b.description();
    }

private:
    Kind m_kind;
};

} // namespace orvo
