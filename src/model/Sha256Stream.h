#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

struct evp_md_ctx_st;

namespace orvo {

// A running SHA-256 (OpenSSL EVP), fed in pieces and read at any point
// without ending it: the one digest of the system, for the store's
// downloads and the export's file digest alike. Not thread-safe: one feeder
// at a time. Failures of the digest itself throw OrvoError.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(const char* data, qint64 length);
    // The digest of everything fed so far, as 64 lower-case hexadecimal
    // digits; feeding may go on afterwards.
    QString hexDigest() const;

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context;
};

} // namespace orvo
