// The contact report: for one bind and one pose of its driver, how the collision solve ends —
// whether collision is on, how many bind-time collision neighbours there are, how many
// iterations ran, whether it converged, and which island pairs still overlap beyond their
// bind-time overlap and by how much. One line of JSON with no whitespace, numbers at 17
// significant digits in the general format (0 as 0, 0.1 as 0.10000000000000001), so a report
// compares byte for byte across runs and machines.
#pragma once

#include <string>
#include <vector>

#include "core/deform/DeformPipeline.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"

namespace vorlan {

// Fits every island serially and runs the solver once with a fresh diagnostics record, as the
// deformer would for this pose; the offsets are discarded. Fills bind.contactCache like any
// solve. Returns the record.
SolveDiagnostics solveForReport(BindData& bind, const std::vector<Point>& driverPoints,
                                const SolveSettings& settings, const IslandWeightLists& weights);

// The JSON text of a finished solve.
std::string contactReportJson(const BindData& bind, const SolveSettings& settings,
                              const SolveDiagnostics& diagnostics);

}  // namespace vorlan
