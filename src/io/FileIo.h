// Whole-file reads and all-or-nothing writes for the vorlan tool.
//
// Outputs are never half-written: each file is written to a temporary file in its own directory
// (so the final rename stays on one file system and is atomic), flushed to disk, and renamed over
// the target only when every output of the run has been written. A run that fails, or an
// OutputSet destroyed before commit(), leaves no temporary and no new output behind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::io {

// Reads the whole file. On failure returns false with "<path>: <reason>." in `error`.
bool readTextFile(const std::string& path, std::string& text, std::string& error);

// A whole input file in one buffer. Sized from the file and filled by the kernel's read straight
// into memory nothing has touched before (no zero fill, no intermediate copy), offered as huge
// pages: a large bind or mesh then costs a page fault per 2 MiB instead of per 4 KiB.
class FileText {
public:
    std::string_view view() const { return {data_.get(), size_}; }

private:
    friend bool readFileText(const std::string& path, FileText& text, std::string& error);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// As readTextFile. Files whose size fstat does not give (pipes) are read as they come.
bool readFileText(const std::string& path, FileText& text, std::string& error);
// Whether the file can be opened for reading (and is not a directory), without reading it; the
// message as readTextFile gives it.
bool checkReadable(const std::string& path, std::string& error);

// Receives consecutive parts of a file's content; returns false when it could not take one.
using ContentSink = std::function<bool(std::string_view part)>;
// Produces a file's content into the sink it is handed, part after part; returns false when it
// stopped before the end (its sink refused a part).
using ContentWriter = std::function<bool(const ContentSink& sink)>;

class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();  // removes every temporary not yet committed

    // Writes `content` to a new temporary beside `path`. False with "<path>: <reason>." in `error`.
    bool stage(const std::string& path, const std::string& content, std::string& error);
    // The same with the content streamed from `write`, so that it is never held whole in memory.
    bool stage(const std::string& path, const ContentWriter& write, std::string& error);
    // Renames every staged temporary over its target, in staging order. Returns false at the first
    // rename that fails; the temporaries not yet renamed are removed.
    bool commit(std::string& error);
    void discard();

private:
    struct Staged {
        std::string temporary;
        std::string target;
    };
    std::vector<Staged> staged_;
};

// Creates `path` and its missing parents (mode 0777 under the umask). False with a message.
bool makeDirectories(const std::string& path, std::string& error);

// One file, all or nothing.
bool writeFileAtomically(const std::string& path, const std::string& content, std::string& error);
bool writeFileAtomically(const std::string& path, const ContentWriter& write, std::string& error);

}  // namespace vorlan::io
