#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace vantrel {

// The bytes of one regular file, read-only, for a reader that goes through them from start to
// end: the file mapped from the page cache (advised sequential, its page tables filled ahead),
// so that a file of hundreds of megabytes costs no fresh memory and no copy. A small file's
// pages are filled in at the mapping; a large one's as the reader asks (Prefetch), since filling
// 900 MB at once holds the caller for over 100 ms, and the reader lets go of what it is done
// with (Drop), which spreads the unmapping's cost over the read as well. Where the system refuses the
// mapping (a file system without it, a file of /proc whose size reads as 0) the file is read
// into one buffer instead; the bytes are the same either way. Unmapped or freed when destroyed.
//
// The file is opened as OpenRegularFile opens it (a link is followed; a folder, FIFO, device or
// socket is refused at once), larger files than the limit are refused, and the bytes are exactly
// the size seen at the open: a file that changes while it is opened and read is refused
// (Changed).
//
// A file cut short by another program while it is mapped loses the pages past its new end,
// and touching one of them raises SIGBUS, which would end the program: a handler (installed with
// the first mapping, passing every other fault on to the handler before it) puts a page of zeros
// in the place of a lost one, so the read goes on over zeros and ends. StillWhole() then says
// the file was cut, and the reader refuses what it read. The size is checked again, too, once the
// mapping is in place. Files replaced by a new one or deleted while mapped keep their bytes.
class MappedFile {
public:
    enum class Failure {
        None,
        CannotOpen, // missing, no permission, ...: Reason() says why in the system's words
        NotRegular, // a folder, a FIFO, a device or a socket
        TooLarge,   // larger than the limit
        CannotRead, // a read failed: Reason() says why
        Changed,    // it changed while it was opened and read
    };

    // How the bytes are taken: mapped where the system allows it, or read (what a refused
    // mapping comes to; the tests' seam for it).
    enum class Access { MapWhereAllowed, Read };

    // An empty, failed mapping (CannotOpen).
    MappedFile() = default;
    // Opens the file at path and maps or reads it.
    MappedFile(const QString& path, qint64 sizeLimit, Access access = Access::MapWhereAllowed);
    // The same for a file already open (a handle of OpenRegularFile's, say, at its start): the
    // handle stays the caller's, a copy of it is taken.
    static MappedFile OfHandle(int handle, qint64 sizeLimit,
                               Access access = Access::MapWhereAllowed);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Ok() const { return failure_ == Failure::None; }
    Failure Why() const { return failure_; }
    QString Reason() const { return reason_; }
    // The file's bytes; empty when it failed.
    QByteArrayView Bytes() const { return {data_, size_}; }
    // Whether the bytes are mapped from the file rather than read into memory.
    bool Mapped() const { return mapped_; }
    // The page tables of the bytes from `from` on, `length` of them, filled in now, in one go,
    // instead of a fault at a time as they are read; for bytes that are no mapping, nothing.
    void Prefetch(qsizetype from, qsizetype length) const;
    // The bytes from `from` to `to` are not needed soon again: their whole pages leave the
    // mapping (the file stays in the page cache). Reading them again is right, only slower.
    void Drop(qsizetype from, qsizetype to) const;
    // Files up to this size are filled in whole at the mapping.
    static constexpr qsizetype PrefetchedWhole = qsizetype(32) << 20;

    // Whether the mapped file is as it was at the open: false once it was changed (its size or its
    // time of change) or lost a page to a cut since. Read bytes are the program's own: true.
    bool StillWhole() const;

private:
    // The size and the time of the last change in one, to tell a file changed since.
    struct Version {
        qint64 size = -1;
        qint64 changedNs = 0;
        bool operator==(const Version&) const = default;
    };
    static Version versionOf(int fd);

    // Maps or reads the open file fd, which is the mapping's from here on.
    void take(int fd, qint64 sizeLimit, Access access);
    void fail(Failure failure, QString reason = {});
    // Reads the file into buffer_; knownSize is its size at the open (0: unknown, read to its
    // end).
    void read(qint64 knownSize, qint64 sizeLimit);
    void release();

    int fd_ = -1;
    const char* data_ = nullptr;
    qsizetype size_ = 0;
    bool mapped_ = false;
    Version version_;   // at the open
    int watch_ = -1;    // the mapping's slot among those a cut file's pages are watched in
    QByteArray buffer_; // the bytes when read
    Failure failure_ = Failure::CannotOpen;
    QString reason_;
};

} // namespace vantrel
