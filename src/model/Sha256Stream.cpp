/*
 * Keeps one OpenSSL digest context, set up at construction and fed by update(), and reads it
 * through a duplicate so that feeding and reading can alternate.
 */
#include "model/Sha256Stream.h"

#include "model/OrvoError.h"

#include <QByteArray>

#include <openssl/evp.h>

namespace orvo {

namespace {

[[noreturn]] void fail()
{
    throw OrvoError(QStringLiteral("SHA-256 could not be computed."));
}

} // namespace

void Sha256Stream::ContextFree::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

Sha256Stream::Sha256Stream() : m_context(EVP_MD_CTX_new())
{
    // When this throws, the destructor does not run, but m_context is already built and frees its
    // context.
    if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
        fail();
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(const char* data, qint64 length)
{
    // Zero and negative lengths are skipped; cast to size_t, -1 would be a huge count.
    if (length > 0 && EVP_DigestUpdate(m_context.get(), data, size_t(length)) != 1)
        fail();
}

QString Sha256Stream::hexDigest() const
{
    // Finishing a copy leaves this state free to go on.
    const std::unique_ptr<EVP_MD_CTX, ContextFree> copy(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The 32 bytes become 64 digits.
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1
        || EVP_DigestFinal_ex(copy.get(), digest, &length) != 1 || length != 32)
        fail();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace orvo
