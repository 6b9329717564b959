/*
 * Turns environment variables and module text into an ordered list of plug-in folders.
 * plugInSearchFolders splits MAYA_PLUG_IN_PATH, then feeds the text of each .mod file it finds to
 * modulePlugInFolders, a line parser that gathers one entry at a time and passes it to finish when
 * the next entry or the end of the text arrives. Nothing is cached here, so a call reads the
 * environment and the disk again. Folders are neither checked for existence nor stripped of
 * duplicates; their order decides which of two same-named plug-ins is found.
 */
#include "session/Modules.h"

#include <vorlanhost/Batch.h>

#include "session/Host.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vorlanhost {

namespace {

// What this host answers to a module entry's conditions.
constexpr const char* kMayaVersion = "2024";
constexpr const char* kPlatform = "linux";

// An unset variable arrives as null and gives an empty list. Empty pieces are dropped, so
// "/a::/b:" yields "/a" and "/b".
std::vector<std::string> splitPath(const char* value) {
    std::vector<std::string> parts;
    if (!value) return parts;
    std::stringstream in(value);
    std::string part;
    while (std::getline(in, part, ':'))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// "\r" is in the set so that files with Windows line endings parse the same.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool conditionHolds(const std::string& key, const std::string& value) {
    if (key == "MAYAVERSION") return value == kMayaVersion;
    if (key == "PLATFORM") return value == kPlatform;
    return true;  // LOCALE and others: this host has no locale of its own to refuse
}

// An absolute path ignores the root. With root "/opt/mods", "../rig" becomes "/opt/rig".
std::string joined(const std::string& root, const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return (std::filesystem::path(root) / path).lexically_normal().string();
}

// One enabled module entry while its lines are read.
struct Entry {
    std::string root;
    std::string plugIns = "plug-ins";  // the default folder, movable by "plug-ins: ..."
    std::vector<std::string> extra;    // MAYA_PLUG_IN_PATH additions, in order
};

// Runs only once the entry is complete, since a later "plug-ins:" line can still move the folder.
// That folder goes before the extras wherever their lines stood.
void finish(const Entry& e, std::vector<std::string>& out) {
    out.push_back(joined(e.root, e.plugIns));
    out.insert(out.end(), e.extra.begin(), e.extra.end());
}

}  // namespace

std::vector<std::string> modulePlugInFolders(const std::string& modText, const std::string& modFolder) {
    std::vector<std::string> out;
    bool open = false;  // an enabled entry is collecting its lines
    Entry entry;
    std::stringstream in(modText);
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        // Either sign ends the entry above, so the pending one is written out before the new line
        // is judged. A disabled or refused entry leaves `open` false, which skips the lines under
        // it.
        if (line[0] == '+' || line[0] == '-') {
            if (open) finish(entry, out);
            open = false;
            if (line[0] == '-') continue;
            std::stringstream words(line.substr(1));
            std::vector<std::string> fields;
            std::string word;
            bool holds = true;
            while (words >> word) {
                const auto colon = word.find(':');
                // Conditions come before the name; "name version path" carry no colon except
                // in the path, which is last.
                if (fields.empty() && colon != std::string::npos && colon > 0 &&
                    std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(colon),
                                [](char c) { return c >= 'A' && c <= 'Z'; })) {
                    // For "+ PLATFORM:linux rig 1.0 ../rig" the first word is tested here and the
                    // other three become the fields.
                    holds = holds && conditionHolds(word.substr(0, colon), word.substr(colon + 1));
                    continue;
                }
                fields.push_back(word);
            }
            if (!holds || fields.size() < 3) continue;
            std::string path = fields[2];
            // Words were split at blanks, so a path containing spaces is put back together.
            for (std::size_t i = 3; i < fields.size(); ++i) path += " " + fields[i];
            entry = Entry{joined(modFolder, path), "plug-ins", {}};
            open = true;
            continue;
        }
        if (!open) continue;
        if (line.rfind("plug-ins:", 0) == 0) {
            entry.plugIns = trim(line.substr(9));
            continue;
        }
        // The name ends at a blank or at the operator, so "MAYA_PLUG_IN_PATH+:=x" and
        // "MAYA_PLUG_IN_PATH +:= x" read alike.
        const auto var = line.find_first_of(" \t+=:");
        if (line.compare(0, var, "MAYA_PLUG_IN_PATH") != 0) continue;
        const std::string rest = trim(line.substr(var));
        if (rest.rfind("+:=", 0) == 0)
            entry.extra.push_back(joined(entry.root, trim(rest.substr(3))));
        else if (rest.rfind("+=", 0) == 0)
            entry.extra.push_back(trim(rest.substr(2)));
    }
    if (open) finish(entry, out);
    return out;
}

// Replaces the folder set before; an empty string drops this last search step.
void setLastPlugInFolder(const std::string& folder) {
    Host::get().lastPlugInFolder = folder;
}

std::vector<std::string> plugInSearchFolders() {
    std::vector<std::string> folders = splitPath(std::getenv("MAYA_PLUG_IN_PATH"));
    for (const std::string& dir : splitPath(std::getenv("MAYA_MODULE_PATH"))) {
        // With an error code passed, a directory that cannot be opened gives an empty iteration
        // instead of an exception.
        std::error_code ec;
        std::vector<std::filesystem::path> mods;
        for (const auto& item : std::filesystem::directory_iterator(dir, ec))
            if (item.path().extension() == ".mod" && item.is_regular_file(ec)) mods.push_back(item.path());
        // Directory iteration has no defined order; sorting makes the search repeatable.
        std::sort(mods.begin(), mods.end());
        for (const auto& mod : mods) {
            std::ifstream file(mod);
            std::stringstream text;
            text << file.rdbuf();
            const auto added = modulePlugInFolders(text.str(), mod.parent_path().string());
            folders.insert(folders.end(), added.begin(), added.end());
        }
    }
    const std::string& last = Host::get().lastPlugInFolder;
    if (!last.empty()) folders.push_back(last);
    return folders;
}

}  // namespace vorlanhost
