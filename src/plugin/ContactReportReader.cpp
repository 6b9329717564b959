/*
 * Collects the solver's inputs from the node's plugs, solves once and turns the diagnostics into
 * JSON. The bind comes first because the driver points and all three weight lists are read against
 * it.
 */
#include "plugin/ContactReportReader.h"

#include <vector>

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>

#include "core/deform/DeformPipeline.h"
#include "core/solve/ContactReport.h"
#include "plugin/DeformerReaders.h"
#include "plugin/HostConvert.h"
#include "plugin/StatusCheck.h"

namespace vorlan {

MStatus buildContactReport(const MObject& deformer, MString& report) {
    MStatus status;
    MFnDependencyNode node(deformer, &status);
    VORLAN_CHECK(status);
    BindData bind;
    std::vector<Point> driverPoints;
    // Short-circuiting matters: the driver points are read only once `bind` has been filled.
    if (!readBindData(deformer, bind) || !readDriverPoints(deformer, bind, driverPoints)) {
        MGlobal::displayError(kContactReportError);
        return MStatus::kFailure;
    }
    const SolveSettings settings = readSolveSettings(deformer);
    IslandWeightLists weights;
    weights.spacingWeights = readIslandWeights(deformer, bind, "spacingWeightList", 1.0);
    weights.collisionWeights = readIslandWeights(deformer, bind, "collisionWeightList", 1.0);
    weights.spacingBias = readIslandWeights(deformer, bind, "spacingBiasList", 0.5);
    const SolveDiagnostics diagnostics = solveForReport(bind, driverPoints, settings, weights);
    // Assigned only after every check has passed, which is what leaves the caller's text untouched
    // on failure.
    report = toMString(contactReportJson(bind, settings, diagnostics));
    return MStatus::kSuccess;
}

}  // namespace vorlan
