/*
 * Builds the one host on first use and answers lookups in its registries of types, plug-ins and
 * nodes. Messages pass through it to the log and, when echo is on, to the console; command results
 * are kept as a stack of frames and turned into strings for printing.
 */
#include "session/Host.h"

#include <cstdio>

namespace vorlanhost {

Host& Host::get() {
    // Created on first use and never destroyed: plug-in libraries may still hold host objects
    // while the process exits, and their destructors must find the host intact.
    // The pointer is set before the built-ins register, since registration asks for the host.
    static Host* host = nullptr;
    if (!host) {
        host = new Host();
        registerBuiltinTypes(*host);
        registerGeometryFilterTypes(*host);
        registerBuiltinCommands(*host);
        createDefaultNodes();
    }
    return *host;
}

Host::Host() = default;

std::shared_ptr<NodeType> Host::findType(const std::string& name) const {
    for (const auto& t : types)
        if (t->name == name) return t;
    return nullptr;
}
// Skips abstract types, so an id leads just to a type that is not abstract; the lookup by name
// finds both.
std::shared_ptr<NodeType> Host::findType(unsigned int id) const {
    for (const auto& t : types)
        if (t->id == id && !t->abstract) return t;
    return nullptr;
}

std::shared_ptr<PluginRecord> Host::findPlugin(const std::string& nameOrPath) const {
    for (const auto& p : plugins)
        if (p->name == nameOrPath || p->path == nameOrPath) return p;
    return nullptr;
}

Node* Host::findNode(const std::string& name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

void Host::message(MessageKind kind, const std::string& text) {
    // Logged before the echo test, so a silent host still keeps its messages.
    log.push_back({kind, text});
    if (!echo) return;
    if (kind == MessageKind::Info) {
        std::fprintf(stdout, "// %s\n", text.c_str());
        std::fflush(stdout);
        return;
    }
    const char* prefix = kind == MessageKind::Error     ? "// Error: "
                         : kind == MessageKind::Warning ? "// Warning: "
                                                        : "// API error: ";
    // Empties stdout first, so that info lines printed earlier come before this one when both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s%s\n", prefix, messageContext.c_str(), text.c_str());
}

CommandResult& Host::result() {
    // Adds a frame when no command is running, since back() on an empty vector is undefined.
    if (results.empty()) results.emplace_back();
    return results.back();
}

std::vector<std::string> CommandResult::asStrings() const {
    switch (kind) {
        case None:
            return {};
        case Int:
        case IntArray: {
            std::vector<std::string> out;
            for (int i : ints) out.push_back(std::to_string(i));
            return out;
        }
        case Double:
        case DoubleArray: {
            std::vector<std::string> out;
            for (double d : doubles) {
                MString s;
                s.set(d);
                out.push_back(s.str());
            }
            return out;
        }
        // String and StringArray both keep their values in strings already.
        default:
            return strings;
    }
}

}  // namespace vorlanhost
