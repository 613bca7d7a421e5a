#pragma once

#include "model/Clock.h"
#include "transfer/ResolvedAddressBook.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>

namespace orvo {

// Timings and limits of a paired phone's HTTPS session. production() holds
// the protocol's values; tests inject short time-outs and their own clock.
struct TransferClientConfig {
    std::chrono::milliseconds requestTimeout{60000}; // whole request
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds idleTimeout{30000}; // no byte moved for this long
    // Largest pairing or catalog reply held in memory; ranges have their own
    // exact length.
    qint64 maximumReplyBytes = 64LL * 1024 * 1024;
    // Empty: no CA store at all, the pin decides alone. Only tests set it, to
    // show that a CA which trusts the phone's certificate changes nothing.
    QString certificateAuthorityFile;
    Clock clock = Clock::system();
    // Where discovery says each phone's host name is; a host it does not
    // know is connected to by name.
    std::shared_ptr<const ResolvedAddressBook> resolvedAddresses = ResolvedAddressBook::shared();

    static TransferClientConfig production() { return {}; }
};

} // namespace orvo
