// The contact report of a vorlan deformer in the scene: its bind, driver, settings and painted
// solver weights read through its plugs, then the core's report (the one the vorlan tool prints)
// for the driver's current pose.
#pragma once

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vorlan {

// The one error shown when the report cannot be made.
constexpr const char* kContactReportError =
    "vorlan contact report: a valid bind and matching driver/target topology are required.";

// Fills `report` with the JSON text. Without a usable bind, with a topology that does not match
// or a deformer driving other than one mesh, shows kContactReportError and fails, leaving
// `report` as it was. Parses the bind afresh and runs fit and solver once; never reads the
// deformed output.
MStatus buildContactReport(const MObject& deformer, MString& report);

}  // namespace vorlan
