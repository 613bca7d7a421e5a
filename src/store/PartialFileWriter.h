#pragma once

#include "model/Sha256Stream.h"
#include "store/PartialFile.h"
#include "transfer/RangeWriter.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace orvo {

// The partial file of one clip download while its ranges stream in, with
// the SHA-256 of everything the file holds kept up to date as bytes are
// appended, so that the finished file's digest needs no second read.
//
// Appends (on the transfer client's worker thread) are copied into a small
// ring of buffers; one thread writes them to the file while another feeds
// them to the digest, so receiving, writing and hashing overlap. Memory
// stays at the ring's size whatever the clip's size. A range counts as
// written only once every one of its bytes is in the file, and one that is
// discarded is cut off the file again. The written bytes are sent on to
// the disk as they accumulate and a third thread flushes them every so
// often, so the final flush only waits for the last few of them (and dirty
// pages never pile up for a large clip).
//
// The blocking operations (hashExisting, synchronize, digest, truncate)
// are for worker threads; none may run while a range is being fetched.
// Every file failure throws FileSystemError.
class PartialFileWriter final : public RangeWriter {
public:
    // Takes the opened partial file; appends go after what it holds.
    explicit PartialFileWriter(PartialFile file);
    // Stops and joins the threads, which waits for a background flush that
    // is running: not for the main thread.
    ~PartialFileWriter() override;

    PartialFileWriter(const PartialFileWriter&) = delete;
    PartialFileWriter& operator=(const PartialFileWriter&) = delete;

    // The file's length once every append is written.
    qint64 length() const { return m_length.load(); }

    // Feeds what the file held when it was opened to the digest; before the
    // first range.
    void hashExisting();

    void beginRange() override;
    void append(const char* data, qint64 length) override;
    void endRange() override;
    void discardRange() override;

    // Every appended byte written, then flushed to the disk.
    void synchronize();
    // SHA-256 of the whole file as 64 lower-case hexadecimal digits. Throws
    // OrvoError when a discarded range or a truncation has left the digest
    // describing other bytes than the file's.
    QString digest();
    // Cuts the file to `length` bytes and flushes it.
    void truncate(qint64 length);

private:
    static constexpr qint64 slotBytes = qint64(256) << 10;
    static constexpr int slotCount = 8;
    // Writeback is started whenever this much has been written since, and
    // a flush to the disk runs in the background whenever this much more
    // has been written since the last one.
    static constexpr qint64 writebackBytes = qint64(8) << 20;
    static constexpr qint64 backgroundFlushBytes = qint64(64) << 20;
    struct Slot {
        std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(slotBytes);
        qint64 size = 0;
    };

    // Lets both threads leave (the jthreads join them).
    void stop();
    void publishFilledBytes();
    // Publishes what is filled and waits until it is written; rethrows a
    // failed write.
    void waitForWrites();
    void writeLoop();
    void hashLoop();
    void flushLoop();

    PartialFile m_file;
    Sha256Stream m_digest;
    std::array<Slot, slotCount> m_ring;

    std::mutex m_mutex; // guards the counters, the flags and the failures
    std::condition_variable m_published;
    std::condition_variable m_consumed;
    std::condition_variable m_flushWanted;
    quint64 m_produced = 0; // slots handed to the threads
    quint64 m_written = 0;
    quint64 m_hashed = 0;
    bool m_stopping = false;
    bool m_digestVoid = false;
    std::exception_ptr m_writeFailure; // the first failed write; later slots are skipped
    std::exception_ptr m_hashFailure;
    // A background flush that failed: the failure may be reported only
    // once by the system, so the final flush reports it.
    std::exception_ptr m_flushFailure;
    qint64 m_flushableEnd = 0; // the end of the written bytes
    qint64 m_flushedTo = 0;
    bool m_flushing = false;
    std::atomic<bool> m_failed{false};

    // Only the writing thread, or while it is idle: the end of the written
    // bytes, and where the next writeback starts.
    qint64 m_writtenEnd = 0;
    qint64 m_writebackFrom = 0;

    // Only the appending thread: bytes in the slot being filled, and where
    // the current range began.
    qint64 m_filling = 0;
    qint64 m_rangeStart = 0;
    std::atomic<qint64> m_length{0};

    // Last, so that they stop before anything they use goes.
    std::jthread m_writer;
    std::jthread m_hasher;
    std::jthread m_flusher;
};

} // namespace orvo
