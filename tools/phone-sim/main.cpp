// A simulated phone for running the desktop app by hand: serves the paired
// transfer protocol over pinned HTTPS until interrupted.
#include "DemoTake.h"
#include "PhoneSimulator.h"

#include "TlsIdentity.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

using namespace orvo::phonesim;

namespace {

// "name=size" with an optional K, M or G suffix (powers of 1024).
bool parseGenerated(const QString& spec, QString& name, qint64& size)
{
    // Splitting at the last '=' lets the name itself contain one: "a=b=2K" gives the name "a=b"
    // and the size 2048. An index of -1 (no '=') or 0 (empty name) is refused before either output
    // is written.
    const qsizetype eq = spec.lastIndexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    name = spec.left(eq);
    QString number = spec.mid(eq + 1).toUpper();
    qint64 factor = 1;
    // The text was upper-cased above, so "1g" and "1G" mean the same. The suffix has to come off
    // before the conversion, which accepts digits only.
    if (number.endsWith(QLatin1Char('K')) || number.endsWith(QLatin1Char('M')) || number.endsWith(QLatin1Char('G'))) {
        factor = number.endsWith(QLatin1Char('K')) ? 1024
            : number.endsWith(QLatin1Char('M'))    ? 1024 * 1024
                                                   : 1024LL * 1024 * 1024;
        number.chop(1);
    }
    bool ok = false;
    // For "take.mov=1G" this is 1 * 1073741824. A bare suffix such as "x=K" leaves an empty
    // number, so ok turns false. Zero and negative sizes are refused too.
    size = number.toLongLong(&ok) * factor;
    return ok && size > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Orvo phone serving the paired transfer protocol."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("IPv4 address to bind."),
        QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("Port (0: ephemeral)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption media(
        QStringLiteral("media"), QStringLiteral("Serve every file of this folder."), QStringLiteral("folder"));
    const QCommandLineOption generate(QStringLiteral("generate"),
        QStringLiteral("Serve generated content, e.g. take.mov=1G (repeatable)."), QStringLiteral("name=size"));
    const QCommandLineOption demoTake(QStringLiteral("demo-take"),
        QStringLiteral("Serve a take of short real clips with timing anchors on every camera, ready to export; the "
                       "clips are made in this folder with ffmpeg when missing, and kept."),
        QStringLiteral("folder"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Service name."), QStringLiteral("name"),
        QStringLiteral("Simulated Phone"));
    const QCommandLineOption code(
        QStringLiteral("code"), QStringLiteral("Pairing code."), QStringLiteral("code"), QStringLiteral("123456"));
    const QCommandLineOption advertise(QStringLiteral("advertise"), QStringLiteral("Advertise with avahi-publish."));
    parser.addOptions({address, port, media, generate, demoTake, name, code, advertise});
    // Prints and exits by itself on --help or an unknown option, so the code below sees only
    // arguments that parsed.
    parser.process(app);

    PhoneSimulatorConfig config;
    config.address = parser.value(address);
    config.port = quint16(parser.value(port).toUInt());
    config.serviceName = parser.value(name);
    config.deviceName = parser.value(name);
    config.pairingCode = parser.value(code);
    config.advertise = parser.isSet(advertise);

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this must precede the
    // PhoneSimulator. A stop signal that arrives during setup stays pending and ends the wait
    // below at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        PhoneSimulator phone(config);
        // The clip sources add up: folder clips go in first, then the demo take, then generated
        // ones.
        if (parser.isSet(media))
            phone.addClipsFromFolder(parser.value(media));
        // The local option demoTake hides the function of the same name, hence the full
        // qualification.
        if (parser.isSet(demoTake))
            for (const SimulatedClip& clip : orvo::phonesim::demoTake(parser.value(demoTake)))
                phone.addClip(clip);
        // Counts up per generated clip, so two specs of equal size still get different seeds, and
        // the same command line gives the same seeds again.
        quint64 seed = 1;
        for (const QString& spec : parser.values(generate)) {
            QString fileName;
            qint64 size = 0;
            if (!parseGenerated(spec, fileName, size)) {
                std::fprintf(stderr, "orvo-phone-sim: bad --generate value: %s\n", qPrintable(spec));
                // Status 2 marks a bad argument, while 1 is for exceptions.
                return 2;
            }
            phone.addClip(SimulatedClip::generated(fileName, size, seed++));
        }
        const QString digest = phone.certificateSHA256();
        std::printf("name:        %s\n", qPrintable(config.serviceName));
        std::printf("address:     %s\n", qPrintable(config.address));
        // Read back from the phone, because the configured port may be 0.
        std::printf("port:        %u\n", unsigned(phone.port()));
        std::printf("catalog:     %s\n", qPrintable(phone.catalogURL().toString()));
        std::printf("fingerprint: %s\n", qPrintable(digest));
        QString groups;
        // Shows the first 32 characters of the digest as eight groups of four; i = 2 takes
        // characters 8 to 11.
        for (int i = 0; i < 8; ++i)
            groups += (i ? QStringLiteral(" ") : QString()) + digest.mid(i * 4, 4).toUpper();
        std::printf("shown:       %s\n", qPrintable(groups));
        std::printf("code:        %s\n", qPrintable(config.pairingCode));
        std::printf("clips:       %lld\n", static_cast<long long>(phone.clips().size()));
        std::printf("txt:         %s\n", qPrintable(phone.txtRecord().join(QLatin1Char(' '))));
        // Piped output is block-buffered, so without the flush a reader would see nothing while
        // the process waits.
        std::fflush(stdout);
        int received = 0;
        // Takes the blocked signal without a handler, then returns normally so that the phone's
        // destructor runs. No Qt event loop runs on this thread meanwhile.
        sigwait(&stopSignals, &received);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvo-phone-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
