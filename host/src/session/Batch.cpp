/*
 * Runs a script's text through the command engine and counts the statements run and failed. The
 * whole text is split first, so a syntax error ends the run before a command executes. The host's
 * messageContext is set around each statement, so its errors name their place.
 */
#include <vorlanhost/Batch.h>

#include <cstdio>

#include "commands/CommandEngine.h"
#include "commands/CommandText.h"
#include "session/Host.h"

namespace vorlanhost {

namespace {

std::string place(const std::string& source, int line) {
    const std::string at = "line " + std::to_string(line) + ": ";
    return source.empty() ? at : "file: " + source + " " + at;
}

}  // namespace

BatchRun runScript(const std::string& text, const std::string& source, bool keepGoing) {
    Host& host = Host::get();
    BatchRun run;
    std::vector<Statement> statements;
    std::string error;
    int errorLine = 1;
    if (!splitCommands(text, statements, &error, &errorLine)) {
        host.messageContext = place(source, errorLine);
        host.message(MessageKind::Error, "Syntax error: " + error);
        host.messageContext.clear();
        run.failures = 1;
        return run;
    }
    ExecuteOptions options;
    options.undo = true;
    for (const Statement& s : statements) {
        host.messageContext = place(source, s.line);
        CommandResult result;
        const MStatus st = executeStatement(s, options, &result);
        host.messageContext.clear();
        ++run.statements;
        if (!st) {
            ++run.failures;
            // The failed statement is already in both counts when the run stops.
            if (!keepGoing) break;
            continue;
        }
        if (result.kind == CommandResult::None) continue;
        std::string line;
        for (const std::string& item : result.asStrings()) line += (line.empty() ? "" : " ") + item;
        std::fprintf(stdout, "// Result: %s //\n", line.c_str());
        std::fflush(stdout);
    }
    return run;
}

}  // namespace vorlanhost
