// A fresh directory under the system's temporary directory, removed with everything in it.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vorlan::testing {

// Owns one directory for the object's lifetime: the constructor creates it and the destructor
// deletes the whole tree. If creation fails, path_ stays empty and the destructor removes nothing.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorlan-test-XXXXXX";
        // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
    }
    ~ScratchDir() { removeTree(path_); }
    // A copy would delete the directory while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    // A file that can't be opened reads as an empty string; use exists() to tell the two apart.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const {
        struct stat st {};
        return ::stat(file(name).c_str(), &st) == 0;
    }
    // Names in the directory, "." and ".." excluded.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(path_.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            ::closedir(d);
        }
        return names;
    }

private:
    // Works depth first, because rmdir removes only empty directories.
    static void removeTree(const std::string& path) {
        if (path.empty()) return;
        if (DIR* d = ::opendir(path.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                // Following these entries would recurse into the same directory or climb out of
                // it.
                if (n == "." || n == "..") continue;
                const std::string child = path + "/" + n;
                struct stat st {};
                // lstat does not follow symbolic links, so a link to a directory is unlinked and
                // its target is left alone.
                if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    removeTree(child);
                } else {
                    ::unlink(child.c_str());
                }
            }
            ::closedir(d);
        }
        ::rmdir(path.c_str());
    }

    std::string path_;
};

}  // namespace vorlan::testing
