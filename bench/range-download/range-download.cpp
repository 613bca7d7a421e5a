// Downloads one generated file from the phone simulator in 8 MiB ranges over
// loopback TLS and writes it to disk, once with the transfer client and once
// with the curl command on one connection (--next) with the same headers,
// and prints both throughputs and their ratio.
//
//   orvo-bench-range-download [size MiB, default 1024] [rounds, default 2]
#include "PhoneSimulator.h"

#include "transfer/AuthenticatedTransferClient.h"
#include "transfer/TransferProtocol.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoroTask>

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <optional>

using namespace orvo;
using namespace orvo::phonesim;

namespace {

QString fileSHA256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    qint64 n = 0;
    while ((n = file.read(buffer.data(), buffer.size())) > 0)
        EVP_DigestUpdate(context.get(), buffer.constData(), size_t(n));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Every range of the clip, fetched in order and appended to `path`. With
// `oneAhead` the next range is requested before the current one is written,
// so the disk write overlaps the transfer (as curl's writes overlap what the
// socket keeps receiving); without it each range waits for the last write.
QCoro::Task<bool> clientDownload(
    std::shared_ptr<AuthenticatedTransferClient> client, QUrl url, SimulatedClip clip, QString path, bool oneAhead)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return false;
    auto fetch = [&](qint64 start) {
        const qint64 end = std::min(clip.sizeBytes, start + TransferProtocol::chunkSize) - 1;
        return client->fetchRange(url, start, end, clip.sizeBytes, clip.sha256);
    };
    std::optional<QCoro::Task<QByteArray>> pending;
    for (qint64 start = 0; start < clip.sizeBytes; start += TransferProtocol::chunkSize) {
        QCoro::Task<QByteArray> current = pending ? std::move(*pending) : fetch(start);
        pending.reset();
        const QByteArray bytes = co_await std::move(current);
        if (oneAhead && start + TransferProtocol::chunkSize < clip.sizeBytes)
            pending.emplace(fetch(start + TransferProtocol::chunkSize));
        if (file.write(bytes) != bytes.size())
            co_return false;
    }
    co_return true;
}

QCoro::Task<std::shared_ptr<AuthenticatedTransferClient>> pairWith(const PhoneSimulator& phone)
{
    co_return co_await AuthenticatedTransferClient::pair(phone.discoveredDevice(), phone.config().pairingCode,
        QStringLiteral("bench"), QStringLiteral("Benchmark"), true);
}

QStringList curlArguments(const PhoneSimulator& phone, const QByteArray& token, const QUrl& url, qint64 size)
{
    QStringList arguments;
    for (qint64 start = 0; start < size; start += TransferProtocol::chunkSize) {
        const qint64 end = std::min(size, start + TransferProtocol::chunkSize) - 1;
        if (start > 0)
            arguments << QStringLiteral("--next");
        arguments << QStringLiteral("-sS") << QStringLiteral("-k") << QStringLiteral("--http1.1")
                  << QStringLiteral("-H") << QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(token)
                  << QStringLiteral("-H") << QStringLiteral("X-ORVO-Session-ID: ") + phone.config().sessionId
                  << QStringLiteral("-H") << QStringLiteral("Range: bytes=%1-%2").arg(start).arg(end)
                  << QStringLiteral("-H") << QStringLiteral("Accept-Encoding: identity")
                  << url.toString(QUrl::FullyEncoded);
    }
    return arguments;
}

double mibPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return double(bytes) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 sizeMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 2;
    if (sizeMiB < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [size MiB] [rounds]\n", argv[0]);
        return 2;
    }

    PhoneSimulatorConfig config;
    config.address = QStringLiteral("127.0.0.9");
    PhoneSimulator phone(config);
    std::printf("generating %lld MiB and its digest...\n", static_cast<long long>(sizeMiB));
    std::fflush(stdout);
    phone.addClip(SimulatedClip::generated(QStringLiteral("bench.mov"), sizeMiB * 1024 * 1024, 42));
    const SimulatedClip clip = phone.clips().first();
    const QUrl url = phone.catalogURL().resolved(QUrl(QStringLiteral("/orvo/v1/files/") + clip.clipId));
    QTemporaryDir dir;
    const QString clientPath = dir.filePath(QStringLiteral("client.mov"));
    const QString curlPath = dir.filePath(QStringLiteral("curl.mov"));

    const auto client = QCoro::waitFor(pairWith(phone));
    const QByteArray token = phone.issueToken();

    double bestSequential = 0;
    double bestAhead = 0;
    double bestCurl = 0;
    for (int round = 1; round <= rounds; ++round) {
        double rates[2] = {};
        for (const bool oneAhead : {false, true}) {
            QElapsedTimer timer;
            timer.start();
            const bool ok = QCoro::waitFor(clientDownload(client, url, clip, clientPath, oneAhead));
            rates[oneAhead] = mibPerSecond(clip.sizeBytes, timer.nsecsElapsed());
            if (!ok || fileSHA256(clientPath) != clip.sha256) {
                std::fprintf(stderr, "client download failed or does not match the digest\n");
                return 1;
            }
            QFile::remove(clientPath);
        }

        QProcess curl;
        curl.setStandardOutputFile(curlPath);
        curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList arguments = curlArguments(phone, token, url, clip.sizeBytes);
        QElapsedTimer timer;
        timer.start();
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(-1) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        const double curlRate = mibPerSecond(clip.sizeBytes, timer.nsecsElapsed());
        if (fileSHA256(curlPath) != clip.sha256) {
            std::fprintf(stderr, "curl download does not match the digest\n");
            return 1;
        }
        QFile::remove(curlPath);
        std::printf("round %d: client %.0f MiB/s (one range ahead %.0f MiB/s), curl %.0f MiB/s, ratio %.2f (%.2f)\n",
            round, rates[0], rates[1], curlRate, rates[0] / curlRate, rates[1] / curlRate);
        std::fflush(stdout);
        bestSequential = std::max(bestSequential, rates[0]);
        bestAhead = std::max(bestAhead, rates[1]);
        bestCurl = std::max(bestCurl, curlRate);
    }
    std::printf(
        "best: client %.0f MiB/s, one range ahead %.0f MiB/s, curl %.0f MiB/s; ratio %.2f, one range ahead %.2f\n",
        bestSequential, bestAhead, bestCurl, bestSequential / bestCurl, bestAhead / bestCurl);
    return 0;
}
