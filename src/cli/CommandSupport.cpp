/*
 * Gives the commands their shared way to load input and report failure. A loader reads the file,
 * then parses it, and stops at the first step that fails with the reason in `error`, ready for
 * Console::fail.
 */
#include "cli/CommandSupport.h"

#include "cli/Commands.h"
#include "core/record/BindText.h"
#include "io/FileIo.h"

namespace vorlan::cli {

int Console::fail(const std::string& message) const {
    // rfind with position 0 tests only the start of the message, so a subject named further in
    // still gets the prefix.
    const bool named = message.rfind("vorlanBind:", 0) == 0 || message.rfind("vorlan:", 0) == 0 ||
                       message.rfind("vorlan contact report:", 0) == 0;
    err << (named ? "" : "vorlan: ") << message << '\n';
    err.flush();
    return 1;
}

bool loadObjFile(const std::string& path, io::ObjMesh& mesh, std::string& error) {
    io::FileText text;
    if (!io::readFileText(path, text, error)) return false;
    io::ObjParseResult parsed = io::parseObj(text.view(), path);
    if (!parsed.ok) {
        error = parsed.error;
        return false;
    }
    mesh = std::move(parsed.mesh);
    return true;
}

bool loadBindFile(const std::string& path, BindData& bind, std::string& error) {
    io::FileText text;
    if (!io::readFileText(path, text, error)) return false;
    return parseBindText(text.view(), bind, error);
}

}  // namespace vorlan::cli
