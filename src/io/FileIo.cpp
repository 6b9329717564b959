#include "io/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorlan::io {

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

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

bool writeAll(int fd, const std::string& content) {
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

OutputSet::~OutputSet() {
    discard();
}

void OutputSet::discard() {
    for (const Staged& s : staged_) ::unlink(s.temporary.c_str());
    staged_.clear();
}

bool OutputSet::stage(const std::string& path, const std::string& content, std::string& error) {
    if (path.empty() || path.back() == '/') {
        error = (path.empty() ? std::string("output path") : path) + ": not a file name.";
        return false;
    }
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
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        error = path + ": " + reason(savedErrno != 0 ? savedErrno : errno) + ".";
        return false;
    }
    staged_.push_back({temporary, path});
    return true;
}

bool OutputSet::commit(std::string& error) {
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        if (std::rename(staged_[i].temporary.c_str(), staged_[i].target.c_str()) != 0) {
            error = staged_[i].target + ": " + reason(errno) + ".";
            staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
            discard();
            return false;
        }
    }
    staged_.clear();
    return true;
}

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
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = prefix + ": not a directory.";
            return false;
        }
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& content, std::string& error) {
    OutputSet out;
    return out.stage(path, content, error) && out.commit(error);
}

}  // namespace vorlan::io
