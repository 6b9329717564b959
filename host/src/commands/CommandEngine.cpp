/*
 * Runs command text: splits it into statements, looks each name up in the host's table, creates
 * the command object and calls doIt. Undoable commands then move, with their text, into a capture
 * list or the host's undo queue. undoLast and redoLast pass the same record between the two
 * queues, so one command object serves doIt, undoIt and redoIt.
 */
#include "commands/CommandEngine.h"

#include <maya/MArgList.h>

#include "commands/SyntaxCheck.h"

namespace vorlanhost {

MStatus executeText(const std::string& text, const ExecuteOptions& options, CommandResult* result) {
    Host& host = Host::get();
    if (options.display) host.message(MessageKind::Info, text);
    std::vector<Statement> statements;
    std::string error;
    // The whole text is split before anything runs, so a syntax error in the last statement keeps
    // the first from executing.
    if (!splitCommands(text, statements, &error)) {
        host.message(MessageKind::Error, "Syntax error: " + error);
        return MStatus::kInvalidParameter;
    }
    for (const Statement& s : statements) {
        // Statements that ran before a failing one keep their effects and their undo records.
        const MStatus st = executeStatement(s, options, result);
        if (!st) return st;
    }
    return MStatus::kSuccess;
}

MStatus executeStatement(const Statement& s, const ExecuteOptions& options, CommandResult* result) {
    Host& host = Host::get();
    // splitCommands stores no statement without words, so words[0] exists; other callers must
    // ensure the same.
    const std::string& name = s.words[0].text;
    const auto def = host.commands.find(name);
    if (def == host.commands.end() || s.words[0].quoted) {
        host.message(MessageKind::Error, "Cannot find procedure \"" + name + "\".");
        return MStatus::kNotFound;
    }
    MArgList args;
    for (size_t i = 1; i < s.words.size(); ++i)
        args.append(MString(s.words[i].text.c_str()), s.words[i].quoted);
    std::unique_ptr<MPxCommand> command(static_cast<MPxCommand*>(def->second.creator()));
    if (!command) return MStatus::kFailure;
    command->hostSetup(MString(name.c_str()), MString(s.text.c_str()), def->second.syntax);
    // A registered syntax is the host's to enforce: doIt never sees an invocation that breaks it.
    if (def->second.syntax && command->hasSyntax() && !checkSyntax(name, def->second.syntax(), args))
        return MStatus::kInvalidParameter;
    // Each run gets its own result entry, popped again before any return, so a command run from
    // inside doIt works on an entry above this one.
    host.results.emplace_back();
    const MStatus st = command->doIt(args);
    CommandResult last = host.results.back();
    host.results.pop_back();
    // Handed over before the status check, so a failing command also overwrites *result.
    if (result) *result = last;
    if (!st) return st;
    // Asked only after doIt, because a command may decide it there, as the deformer command does.
    // A command that isn't stored is destroyed on return.
    if (command->isUndoable()) {
        if (options.capture) {
            options.capture->push_back({s.text, std::move(command)});
        } else if (options.undo) {
            host.undoQueue.push_back({s.text, std::move(command)});
            // A new action makes the undone ones unreachable; captured commands leave the redo
            // queue alone.
            host.redoQueue.clear();
        }
    }
    return MStatus::kSuccess;
}

bool undoLast(std::string* text) {
    Host& host = Host::get();
    if (host.undoQueue.empty()) return false;
    UndoRecord record = std::move(host.undoQueue.back());
    host.undoQueue.pop_back();
    host.results.emplace_back();
    const MStatus st = record.command->undoIt();
    host.results.pop_back();
    // A failed undo only warns: the record still moves to the redo queue and the function returns
    // true, since false means an empty queue.
    if (!st) host.message(MessageKind::Warning, "Undo of '" + record.text + "' failed.");
    if (text) *text = record.text;
    host.redoQueue.push_back(std::move(record));
    return true;
}

bool redoLast(std::string* text) {
    Host& host = Host::get();
    if (host.redoQueue.empty()) return false;
    UndoRecord record = std::move(host.redoQueue.back());
    host.redoQueue.pop_back();
    host.results.emplace_back();
    const MStatus st = record.command->redoIt();
    host.results.pop_back();
    if (!st) host.message(MessageKind::Warning, "Redo of '" + record.text + "' failed.");
    if (text) *text = record.text;
    // Pushed directly, without clearing redoQueue, so the remaining undone commands can still be
    // redone.
    host.undoQueue.push_back(std::move(record));
    return true;
}

}  // namespace vorlanhost
