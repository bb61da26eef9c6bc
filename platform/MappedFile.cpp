#include "platform/MappedFile.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The mappings a cut file can take pages from, for the SIGBUS handler: a touched page that a cut
// took away is replaced by one of zeros, the mapping is marked damaged, and the read goes on to
// be refused afterwards (StillWhole). A fault anywhere else goes to the handler that was there
// before. State shared with a signal handler has to live outside any object: fixed slots of
// atomics, taken and given back without locks.
class CutPages {
public:
    static constexpr int Slots = 64;

    // A slot for the bytes from start, or -1 when all are taken (the file is then read).
    static int Watch(const char* start, std::size_t length)
    {
        static const bool installed = install();
        if (!installed)
            return -1;
        for (int slot = 0; slot < Slots; ++slot) {
            std::uintptr_t free = 0;
            if (starts_[slot].compare_exchange_strong(free, Busy)) {
                ends_[slot].store(std::uintptr_t(start) + length);
                damaged_[slot].store(false);
                starts_[slot].store(std::uintptr_t(start));
                return slot;
            }
        }
        return -1;
    }
    static void Forget(int slot)
    {
        if (slot >= 0)
            starts_[slot].store(0);
    }
    static bool Damaged(int slot) { return slot >= 0 && damaged_[slot].load(); }

private:
    static constexpr std::uintptr_t Busy = 1; // a slot being filled

    static bool install()
    {
        struct sigaction action = {};
        action.sa_sigaction = &onFault;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previous_) == 0;
    }

    static void onFault(int signal, siginfo_t* info, void* context)
    {
        const auto address = std::uintptr_t(info->si_addr);
        for (int slot = 0; slot < Slots; ++slot) {
            const std::uintptr_t start = starts_[slot].load();
            if (start <= Busy || address < start || address >= ends_[slot].load())
                continue;
            const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
            void* at = reinterpret_cast<void*>(address & ~(page - 1));
            if (::mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
                MAP_FAILED)
                break;
            damaged_[slot].store(true);
            return; // the read is tried again, on zeros
        }
        // Not ours: as if this handler had never been there.
        if (previous_.sa_flags & SA_SIGINFO) {
            previous_.sa_sigaction(signal, info, context);
            return;
        }
        if (previous_.sa_handler != SIG_DFL && previous_.sa_handler != SIG_IGN) {
            previous_.sa_handler(signal);
            return;
        }
        ::signal(SIGBUS, SIG_DFL);
        ::raise(SIGBUS);
    }

    static inline std::atomic<std::uintptr_t> starts_[Slots] = {};
    static inline std::atomic<std::uintptr_t> ends_[Slots] = {};
    static inline std::atomic<bool> damaged_[Slots] = {};
    static inline struct sigaction previous_ = {};
};

} // namespace

MappedFile::MappedFile(const QString& path, qint64 sizeLimit, Access access)
{
    RegularFileFailure why;
    const int fd = OpenRegularFileHandle(path, &why);
    if (fd < 0) {
        fail(why.notRegular ? Failure::NotRegular : Failure::CannotOpen, why.reason);
        return;
    }
    take(fd, sizeLimit, access);
}

MappedFile MappedFile::OfHandle(int handle, qint64 sizeLimit, Access access)
{
    MappedFile file;
    const int fd = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        file.fail(Failure::CannotOpen, SystemError(errno));
        return file;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        file.fail(Failure::NotRegular);
        return file;
    }
    file.take(fd, sizeLimit, access);
    return file;
}

void MappedFile::take(int fd, qint64 sizeLimit, Access access)
{
    fd_ = fd;
    failure_ = Failure::None;
    version_ = versionOf(fd_);
    const qint64 size = version_.size;
    if (size < 0) {
        fail(Failure::CannotRead, SystemError(errno));
        return;
    }
    if (size > sizeLimit) {
        fail(Failure::TooLarge);
        return;
    }
    // A size of 0 is an empty file, or one of /proc whose text is made as it is read: reading
    // tells them apart.
    if (size == 0 || access == Access::Read) {
        read(size, sizeLimit);
        return;
    }
    // MAP_POPULATE: the page tables are filled in one go from the page cache, instead of one
    // fault per page as the reader comes to it; a large file piece by piece (Prefetch).
    const int populate = size <= PrefetchedWhole ? MAP_POPULATE : 0;
    void* at = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE | populate, fd_, 0);
    if (at == MAP_FAILED) {
        read(size, sizeLimit);
        return;
    }
    watch_ = CutPages::Watch(static_cast<const char*>(at), std::size_t(size));
    if (watch_ < 0) {
        // A cut would end the program: the file is read instead.
        ::munmap(at, std::size_t(size));
        read(size, sizeLimit);
        return;
    }
    data_ = static_cast<const char*>(at);
    size_ = qsizetype(size);
    mapped_ = true;
    // Only advice: the kernel reads further ahead, and drops pages behind sooner.
    ::madvise(at, std::size_t(size), MADV_SEQUENTIAL);
    ::madvise(at, std::size_t(size), MADV_WILLNEED);
    if (versionOf(fd_) != version_)
        fail(Failure::Changed);
}

MappedFile::Version MappedFile::versionOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return {};
    return {qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec)};
}

MappedFile::~MappedFile()
{
    release();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)), mapped_(std::exchange(other.mapped_, false)),
      version_(other.version_), watch_(std::exchange(other.watch_, -1)),
      buffer_(std::move(other.buffer_)),
      failure_(std::exchange(other.failure_, Failure::CannotOpen)),
      reason_(std::move(other.reason_))
{
    if (!mapped_ && !buffer_.isEmpty())
        data_ = buffer_.constData();
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        version_ = other.version_;
        watch_ = std::exchange(other.watch_, -1);
        buffer_ = std::move(other.buffer_);
        failure_ = std::exchange(other.failure_, Failure::CannotOpen);
        reason_ = std::move(other.reason_);
        if (!mapped_ && !buffer_.isEmpty())
            data_ = buffer_.constData();
    }
    return *this;
}

void MappedFile::Prefetch(qsizetype from, qsizetype length) const
{
    if (!mapped_ || size_ <= PrefetchedWhole)
        return; // filled in at the mapping
    const auto page = qsizetype(::sysconf(_SC_PAGESIZE));
    const qsizetype start = std::clamp<qsizetype>(from, 0, size_) / page * page;
    const qsizetype end = std::clamp<qsizetype>(from + length, 0, size_);
    if (end <= start)
        return;
    void* at = const_cast<char*>(data_) + start;
    // Before Linux 5.14 there is no such advice: the pages then come as they are read.
    if (::madvise(at, std::size_t(end - start), MADV_POPULATE_READ) != 0)
        ::madvise(at, std::size_t(end - start), MADV_WILLNEED);
}

void MappedFile::Drop(qsizetype from, qsizetype to) const
{
    if (!mapped_)
        return;
    const auto page = qsizetype(::sysconf(_SC_PAGESIZE));
    const qsizetype start = (std::clamp<qsizetype>(from, 0, size_) + page - 1) / page * page;
    const qsizetype end = std::clamp<qsizetype>(to, 0, size_) / page * page;
    if (end > start)
        ::madvise(const_cast<char*>(data_) + start, std::size_t(end - start), MADV_DONTNEED);
}

bool MappedFile::StillWhole() const
{
    if (!Ok())
        return false;
    // Read bytes are the program's own; a cut file cannot take them away.
    return !mapped_ || (!CutPages::Damaged(watch_) && versionOf(fd_) == version_);
}

void MappedFile::fail(Failure failure, QString reason)
{
    release();
    failure_ = failure;
    reason_ = std::move(reason);
}

void MappedFile::read(qint64 knownSize, qint64 sizeLimit)
{
    // One byte more than the size seen at the open: a file that grew is told from one that kept
    // its size, and a growing one never costs more than the limit.
    qint64 capacity = knownSize > 0 ? knownSize + 1 : qint64(1) << 16;
    buffer_ = QByteArray(qsizetype(capacity), Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        if (size == capacity) {
            if (capacity > sizeLimit || knownSize > 0)
                break;
            capacity = std::min(2 * capacity, sizeLimit + 1);
            buffer_.resize(qsizetype(capacity));
        }
        // At its own offsets: a handle given stays where its owner left it.
        const ssize_t read =
            ::pread(fd_, buffer_.data() + size, std::size_t(capacity - size), off_t(size));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            fail(Failure::CannotRead, SystemError(errno));
            return;
        }
        if (read == 0)
            break;
        size += read;
    }
    if (size > sizeLimit) {
        fail(Failure::TooLarge);
        return;
    }
    if (knownSize > 0 && size != knownSize) {
        fail(Failure::Changed);
        return;
    }
    buffer_.truncate(qsizetype(size));
    data_ = buffer_.constData();
    size_ = qsizetype(size);
}

void MappedFile::release()
{
    if (mapped_) {
        CutPages::Forget(watch_);
        ::munmap(const_cast<char*>(data_), std::size_t(size_));
    }
    watch_ = -1;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
    buffer_.clear();
}

} // namespace vantrel
