// Whole-file reads and all-or-nothing writes for the vorlan tool.
//
// Outputs are never half-written: each file is written to a temporary file in its own directory
// (so the final rename stays on one file system and is atomic), flushed to disk, and renamed over
// the target only when every output of the run has been written. A run that fails, or an
// OutputSet destroyed before commit(), leaves no temporary and no new output behind.
#pragma once

#include <string>
#include <vector>

namespace vorlan::io {

// Reads the whole file. On failure returns false with "<path>: <reason>." in `error`.
bool readTextFile(const std::string& path, std::string& text, std::string& error);

// Whether the file can be opened for reading (and is not a directory), without reading it; the
// message as readTextFile gives it.
bool checkReadable(const std::string& path, std::string& error);

class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();  // removes every temporary not yet committed

    // Writes `content` to a new temporary beside `path`. False with "<path>: <reason>." in `error`.
    bool stage(const std::string& path, const std::string& content, std::string& error);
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

}  // namespace vorlan::io
