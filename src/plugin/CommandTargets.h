// What the plug-in's commands act on, resolved the same way by each and reported in its name.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vorlan {

// The one object `name` matches, as the only item of `list`. A name that matches nothing or
// several objects is the user's mistake and is named as such ("<command>: no object matches
// name <name>.", "<command>: <name> matches more than one object.").
MStatus selectNamed(const char* command, const MString& name, MSelectionList& list);

// The vorlan deformer a command works on: the named node (when `named`), or else the first
// selected object, which must be a vorlan node.
MStatus resolveDeformerTarget(const char* command, const MString& name, bool named, MObject& deformer);

}  // namespace vorlan
