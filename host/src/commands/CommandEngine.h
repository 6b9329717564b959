// Running command text: look-up, argument lists, results, and the undo queue.
#pragma once

#include <string>
#include <vector>

#include <maya/MStatus.h>

#include "commands/CommandText.h"
#include "session/Host.h"

namespace vorlanhost {

struct ExecuteOptions {
    bool display = false;  // echo the text to the log as an info message
    bool undo = false;     // record undoable commands in the undo queue
    // When set, undoable commands are handed here instead (modifiers record nested commands).
    std::vector<UndoRecord>* capture = nullptr;
};

// Runs every statement in order and stops at the first failure. *result gets the last
// command's result.
MStatus executeText(const std::string& text, const ExecuteOptions& options, CommandResult* result);
// Runs one statement of split text (commands/CommandText.h); *result gets its result.
MStatus executeStatement(const Statement& statement, const ExecuteOptions& options, CommandResult* result);

// Undo and redo of the queue's newest entry; false when there is none.
bool undoLast(std::string* text);
bool redoLast(std::string* text);

}  // namespace vorlanhost
