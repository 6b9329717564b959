/*
 * Reads whole files into memory and writes outputs through temporaries that are renamed into
 * place. Every read opens the path, refuses a directory, then loops until the kernel reports the
 * end, so the size from fstat only sizes the buffer. Writing has two phases: stage() fills,
 * flushes and closes a hidden temporary beside its target and records the pair, then commit()
 * renames the recorded pairs in order. Leaving out commit() undoes the staging, since the
 * destructor unlinks whatever is still recorded.
 */
#include "io/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/HugePages.h"

namespace vorlan::io {

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// The directory a temporary goes into: "a.obj" gives ".", "/a.obj" gives "/" and "out/a.obj" gives
// "out".
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write may take fewer bytes than asked, so this loops on the remainder. On false, errno is still
// that of the failed write, which the caller relies on for its message.
bool writeAll(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A descriptor open for reading a file that is not a directory, or -1 with the message.
int openForReading(const std::string& path, struct stat& st, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + reason(errno) + ".";
        return -1;
    }
    // Opening a directory read-only succeeds and only a later read would fail, so it is caught
    // here, where checkReadable benefits too.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = path + ": is a directory.";
        return -1;
    }
    return fd;
}

}  // namespace

bool checkReadable(const std::string& path, std::string& error) {
    struct stat st {};
    const int fd = openForReading(path, st, error);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool readTextFile(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    struct stat st {};
    const int fd = openForReading(path, st, error);
    if (fd < 0) return false;
    // Only a hint: the loop below reads until the end, so a pipe or a file that has grown is still
    // read whole.
    if (st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = path + ": " + reason(errno) + ".";
            ::close(fd);
            text.clear();
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool readFileText(const std::string& path, FileText& text, std::string& error) {
    // Reset first and filled only after the last read, so a failure leaves an empty text and not a
    // partial one.
    text = FileText{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + reason(errno) + ".";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = path + ": is a directory.";
        return false;
    }
    // A regular file's size is known: one byte more lets the read that finds its end return 0
    // without growing. Anything else (a pipe, or a file that grew meanwhile) doubles as it comes.
    const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
    std::size_t capacity = 0, size = 0;
    std::unique_ptr<char[]> data;
    for (;;) {
        // Room is made before reading: a read of zero bytes would return 0 and pass for the end of
        // the file.
        if (size == capacity) {
            // A 10-byte regular file gets 11 bytes: one read takes 10, the next asks for 1 and
            // gets 0. If it grew meanwhile, the next capacity is 65536, the larger of 22 and 64
            // KiB.
            const std::size_t grown = capacity == 0 && sized
                                          ? static_cast<std::size_t>(st.st_size) + 1
                                          : std::max<std::size_t>(capacity * 2, std::size_t{1} << 16);
            // The nothrow form turns a failed allocation into an error message. The bytes start
            // uninitialised; only the first `size` of them are ever exposed.
            std::unique_ptr<char[]> larger(new (std::nothrow) char[grown]);
            if (!larger) {
                ::close(fd);
                error = path + ": file too large to read.";
                return false;
            }
            adviseHugePages(larger.get(), grown);
            if (size > 0) std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
            capacity = grown;
        }
        const ssize_t n = ::read(fd, data.get() + size, capacity - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = path + ": " + reason(errno) + ".";
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.data_ = std::move(data);
    text.size_ = size;
    return true;
}

OutputSet::~OutputSet() {
    discard();
}

// Clearing the list makes a second call harmless, as when the destructor runs after a failed
// commit().
void OutputSet::discard() {
    for (const Staged& s : staged_) ::unlink(s.temporary.c_str());
    staged_.clear();
}

bool OutputSet::stage(const std::string& path, const std::string& content, std::string& error) {
    return stage(
        path, [&content](const ContentSink& sink) { return sink(content); }, error);
}

bool OutputSet::stage(const std::string& path, const ContentWriter& write, std::string& error) {
    if (path.empty() || path.back() == '/') {
        error = (path.empty() ? std::string("output path") : path) + ": not a file name.";
        return false;
    }
    // "out/a.obj" becomes "out/.a.obj.tmp.XXXXXX". mkstemp overwrites the X's in place, hence the
    // writable, null-terminated copy.
    std::string pattern = directoryOf(path) + "/." + baseName(path) + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = path + ": " + reason(errno) + ".";
        return false;
    }
    const std::string temporary(name.data());
    // mkstemp creates 0600; an output file gets the usual permissions under the user's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The first failure's reason is kept where its call was made: the writer may run other code
    // before it returns. A writer that stops on its own leaves an incomplete file, reported as an
    // I/O error.
    int savedErrno = 0;
    // Returns false so that it can follow a call with ||; a later failure never replaces the
    // stored reason.
    const auto failed = [&savedErrno] {
        if (savedErrno == 0) savedErrno = errno != 0 ? errno : EIO;
        return false;
    };
    // With a umask of 022 the file ends up 0644.
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 || failed();
    if (ok && !write([fd, &failed](std::string_view part) { return writeAll(fd, part) || failed(); })) {
        ok = false;
        if (savedErrno == 0) savedErrno = EIO;
    }
    ok = ok && (::fsync(fd) == 0 || failed());
    // close stands on the left of && so that it runs even after an earlier failure; otherwise the
    // descriptor would leak.
    ok = (::close(fd) == 0 || failed()) && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        error = path + ": " + reason(savedErrno) + ".";
        return false;
    }
    // Recorded only once complete and closed, so commit() never renames a partial file.
    staged_.push_back({temporary, path});
    return true;
}

bool OutputSet::commit(std::string& error) {
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        if (std::rename(staged_[i].temporary.c_str(), staged_[i].target.c_str()) != 0) {
            error = staged_[i].target + ": " + reason(errno) + ".";
            // The first i temporaries have already become their targets, so they leave the list
            // before discard(). With three staged and the second rename failing, the first target
            // keeps its new content and temporaries two and three are removed.
            staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
            discard();
            return false;
        }
    }
    staged_.clear();
    return true;
}

// Creates each prefix in turn: "a/b/c" makes "a", "a/b", then "a/b/c". A leading slash yields an
// empty prefix, which is skipped, and an empty path succeeds without creating anything.
bool makeDirectories(const std::string& path, std::string& error) {
    std::string prefix;
    std::size_t i = 0;
    while (i <= path.size()) {
        const std::size_t slash = path.find('/', i);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        prefix = path.substr(0, end);
        i = end + 1;
        if (prefix.empty() || prefix == "." || prefix == "..") continue;
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            error = prefix + ": " + reason(errno) + ".";
            return false;
        }
        struct stat st {};
        // EEXIST also comes back for an existing plain file, so the type is checked. stat follows
        // links, so a link to a directory is accepted.
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = prefix + ": not a directory.";
            return false;
        }
    }
    return true;
}

// When either step fails, the local OutputSet removes the temporary on return.
bool writeFileAtomically(const std::string& path, const std::string& content, std::string& error) {
    OutputSet out;
    return out.stage(path, content, error) && out.commit(error);
}

bool writeFileAtomically(const std::string& path, const ContentWriter& write, std::string& error) {
    OutputSet out;
    return out.stage(path, write, error) && out.commit(error);
}

}  // namespace vorlan::io
