// Meshes to and from OBJ files, for the file command's import and export.
//
// Import: an OBJ file becomes one mesh per object or group, named after the last `o` or `g`
// statement before its faces (faces before any such statement are named after the file); two
// stretches under one name make one mesh. A mesh holds the vertices its faces use, in file
// order. A file without `o` and `g` statements (or read as one mesh) keeps every vertex in file
// order, unused ones included, so vertex ids are the file's ids, as the vorlan tool reads them. The optional
// w of a position and the texture coordinates, normals, smoothing groups and materials are not taken.
//
// Export: every mesh under a `g` statement with its name, positions written in shortest
// round-trip form, so reading the file back gives the same doubles.
#pragma once

#include <string>
#include <vector>

#include <maya/MPoint.h>

#include "io/Obj.h"

namespace vorlanhost {

struct ObjPart {
    std::string name;  // as the file names it (not yet made a valid node name)
    std::vector<MPoint> points;
    std::vector<int> counts;    // vertices per polygon
    std::vector<int> connects;  // vertex ids, polygon after polygon
};

// The meshes of a parsed file; `fileName` names the faces outside any object or group.
std::vector<ObjPart> objParts(const vorlan::io::ObjMesh& mesh, const std::string& fileName, bool oneMesh);

// The OBJ text of the meshes (already in the space to write).
std::string objText(const std::vector<ObjPart>& parts);

// A node name made from text: characters a node name cannot hold become '_', and a name that
// would start with a digit gets a leading '_'; empty text gives `fallback`.
std::string nodeNameFrom(const std::string& text, const std::string& fallback);

}  // namespace vorlanhost
