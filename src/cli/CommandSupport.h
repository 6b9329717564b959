// File loading shared by the commands.
#pragma once

#include <string>

#include "core/record/BindData.h"
#include "io/Obj.h"

namespace vorlan::cli {

// Reads and parses an OBJ file; messages name the file (and the line for parse errors).
bool loadObjFile(const std::string& path, io::ObjMesh& mesh, std::string& error);

// Reads and parses a bind text file. A parse failure gives the parser's own message.
bool loadBindFile(const std::string& path, BindData& bind, std::string& error);

}  // namespace vorlan::cli
