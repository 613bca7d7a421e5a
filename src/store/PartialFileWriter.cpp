/*
 * Appends a download's bytes to its partial file while hashing and flushing them on background
 * threads. append copies bytes into a ring of slots; writeLoop and hashLoop each take the
 * published slots in order at their own pace, and flushLoop syncs written bytes once enough pile
 * up. One mutex guards the handover and the failures, which the workers record and later calls
 * rethrow. hashExisting belongs before the first append, and the digest stays usable only while
 * nothing is discarded or truncated.
 */
#include "store/PartialFileWriter.h"

#include "model/OrvoError.h"

#include <algorithm>
#include <cstring>

namespace orvo {

PartialFileWriter::PartialFileWriter(PartialFile file) : m_file(std::move(file))
{
    m_length = m_file.size();
    m_rangeStart = m_length;
    m_writtenEnd = m_length;
    m_writebackFrom = m_length;
    m_flushableEnd = m_length;
    m_flushedTo = m_length;
    // The threads use the positions at once, so these are set first. They start at the present
    // size, which puts new bytes after the existing ones.
    try {
        m_writer = std::jthread([this] { writeLoop(); });
        m_hasher = std::jthread([this] { hashLoop(); });
        m_flusher = std::jthread([this] { flushLoop(); });
    } catch (...) {
        stop(); // a thread that did start must not wait forever
        throw;
    }
}

void PartialFileWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, or a thread that has tested its condition but not yet gone to sleep
        // would miss the wake-up.
        m_stopping = true;
    }
    m_published.notify_all();
    m_consumed.notify_all();
    m_flushWanted.notify_all();
}

PartialFileWriter::~PartialFileWriter()
{
    // Slots not yet written may be abandoned, so endRange or synchronize must come first if their
    // bytes matter.
    stop();
}

// Feeds the bytes already in the file to the digest on the calling thread. The hasher must still
// be idle: it shares m_digest, and the hash depends on byte order.
void PartialFileWriter::hashExisting()
{
    const qint64 total = m_length.load();
    const auto buffer = std::make_unique_for_overwrite<char[]>(slotBytes);
    for (qint64 offset = 0; offset < total;) {
        const qint64 count = m_file.readAt(offset, buffer.get(), std::min(slotBytes, total - offset));
        if (count == 0)
            throw FileSystemError(QStringLiteral("Cannot read \"%1\": it is shorter than it was").arg(m_file.path()));
        m_digest.update(buffer.get(), count);
        offset += count;
    }
}

// The previous range must be closed with endRange first: discardRange empties the whole slot being
// filled, including bytes from before this point.
void PartialFileWriter::beginRange()
{
    m_rangeStart = m_length.load();
}

void PartialFileWriter::append(const char* data, qint64 length)
{
    if (m_failed.load(std::memory_order_relaxed)) {
        std::lock_guard lock(m_mutex);
        std::rethrow_exception(m_writeFailure);
    }
    while (length > 0) {
        if (m_filling == 0) {
            // The next slot is free once both threads are done with it.
            std::unique_lock lock(m_mutex);
            // The slower thread decides: with 10 slots produced, 9 written and 7 hashed, 3 are
            // still in use.
            m_consumed.wait(lock,
                [&] { return m_writeFailure || m_produced - std::min(m_written, m_hashed) < quint64(slotCount); });
            if (m_writeFailure)
                std::rethrow_exception(m_writeFailure);
        }
        Slot& slot = m_ring[m_produced % slotCount];
        const qint64 count = std::min(length, slotBytes - m_filling);
        // The copy needs no lock, as the workers do not touch this slot until it is published.
        std::memcpy(slot.data.get() + m_filling, data, size_t(count));
        m_filling += count;
        m_length += count;
        data += count;
        length -= count;
        if (m_filling == slotBytes)
            publishFilledBytes();
    }
}

void PartialFileWriter::endRange()
{
    waitForWrites();
}

void PartialFileWriter::discardRange()
{
    {
        // What is not handed on yet is simply dropped.
        std::unique_lock lock(m_mutex);
        m_filling = 0;
        // The hash cannot give back bytes it has taken in, so it is void from here on, and the
        // hasher skips slots still queued.
        m_digestVoid = true;
        m_consumed.wait(lock, [&] { return m_written == m_produced; });
        m_writtenEnd = m_rangeStart;
        m_writebackFrom = std::min(m_writebackFrom, m_rangeStart);
        m_flushableEnd = m_rangeStart;
        m_flushedTo = std::min(m_flushedTo, m_rangeStart);
    }
    m_length = m_rangeStart;
    m_file.truncate(m_rangeStart);
}

void PartialFileWriter::synchronize()
{
    waitForWrites();
    {
        std::unique_lock lock(m_mutex);
        // A flush under way must record its outcome first: Linux may report a writeback error to
        // one sync call and not repeat it to the next.
        m_consumed.wait(lock, [&] { return !m_flushing; });
    }
    m_file.synchronize();
    std::lock_guard lock(m_mutex);
    if (m_flushFailure)
        std::rethrow_exception(m_flushFailure);
}

QString PartialFileWriter::digest()
{
    publishFilledBytes();
    std::unique_lock lock(m_mutex);
    m_consumed.wait(lock, [&] { return m_hashed == m_produced; });
    if (m_hashFailure)
        std::rethrow_exception(m_hashFailure);
    if (m_digestVoid)
        throw OrvoError(QStringLiteral("The download's running SHA-256 no longer describes its partial file."));
    return m_digest.hexDigest();
}

// Voids the digest even when nothing is cut off, then syncs so that the new length is on disk on
// return.
void PartialFileWriter::truncate(qint64 length)
{
    waitForWrites();
    {
        std::lock_guard lock(m_mutex);
        m_digestVoid = true;
        m_writtenEnd = length;
        m_writebackFrom = std::min(m_writebackFrom, length);
        m_flushableEnd = length;
        m_flushedTo = std::min(m_flushedTo, length);
    }
    m_file.truncate(length);
    m_length = length;
    m_rangeStart = length;
    m_file.synchronize();
}

void PartialFileWriter::publishFilledBytes()
{
    if (m_filling == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        // A slot can go out partly filled; its size tells the workers how much counts.
        m_ring[m_produced % slotCount].size = m_filling;
        ++m_produced;
    }
    m_filling = 0;
    m_published.notify_all();
}

void PartialFileWriter::waitForWrites()
{
    publishFilledBytes();
    std::unique_lock lock(m_mutex);
    m_consumed.wait(lock, [&] { return m_written == m_produced; });
    if (m_writeFailure)
        std::rethrow_exception(m_writeFailure);
}

void PartialFileWriter::writeLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_published.wait(lock, [&] { return m_stopping || m_written < m_produced; });
        if (m_stopping)
            return;
        const Slot& slot = m_ring[m_written % slotCount];
        // After a failure slots are skipped but still counted as written, so that callers waiting
        // on m_written wake up.
        const bool skip = bool(m_writeFailure);
        lock.unlock();
        std::exception_ptr failure;
        if (!skip) {
            try {
                m_file.writeAt(m_writtenEnd, slot.data.get(), slot.size);
                m_writtenEnd += slot.size;
                if (m_writtenEnd - m_writebackFrom >= writebackBytes) {
                    m_file.startWriteback(m_writebackFrom, m_writtenEnd - m_writebackFrom);
                    m_writebackFrom = m_writtenEnd;
                }
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure) {
            m_writeFailure = failure;
            m_failed = true;
        }
        ++m_written;
        // m_writtenEnd changes outside the lock; this copy is the one the flusher may read.
        m_flushableEnd = m_writtenEnd;
        m_consumed.notify_all();
        if (m_flushableEnd - m_flushedTo >= backgroundFlushBytes)
            m_flushWanted.notify_one();
    }
}

void PartialFileWriter::hashLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_published.wait(lock, [&] { return m_stopping || m_hashed < m_produced; });
        if (m_stopping)
            return;
        const Slot& slot = m_ring[m_hashed % slotCount];
        const bool skip = m_digestVoid || m_hashFailure;
        lock.unlock();
        std::exception_ptr failure;
        if (!skip) {
            try {
                m_digest.update(slot.data.get(), slot.size);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure)
            m_hashFailure = failure;
        ++m_hashed;
        m_consumed.notify_all();
    }
}

void PartialFileWriter::flushLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_flushWanted.wait(lock, [&] { return m_stopping || m_flushableEnd - m_flushedTo >= backgroundFlushBytes; });
        if (m_stopping)
            return;
        // Fixed before the sync: if the writer goes from 100 to 130 meanwhile, m_flushedTo becomes
        // 100 and the other 30 count toward the next flush.
        const qint64 target = m_flushableEnd;
        m_flushing = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_file.synchronizeData();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_flushing = false;
        m_flushedTo = target;
        // The first failure is kept for synchronize to rethrow.
        if (failure && !m_flushFailure)
            m_flushFailure = failure;
        m_consumed.notify_all();
    }
}

} // namespace orvo
