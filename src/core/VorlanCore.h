// Umbrella header of the host-free core: its public API, stage by stage as a bind flows through
// it. Internal headers (the detail/ folders) are deliberately left out.
#pragma once

// base: math values, the eigen solvers, the parallel loop helper, small views
#include "core/base/ArrayView.h"
#include "core/base/Math.h"
#include "core/base/Parallel.h"
#include "core/base/SymmetricEigen.h"

// record: the bind record, its text form, topology signatures
#include "core/record/BindData.h"
#include "core/record/BindText.h"
#include "core/record/Topology.h"

// bind: building a record from a scales mesh and a body mesh
#include "core/bind/BindBuilder.h"
#include "core/bind/BodyTriangleIndex.h"
#include "core/bind/MeshSnapshot.h"
#include "core/bind/ProxyIslands.h"
#include "core/bind/ProxyWeights.h"

// fit: one rigid pose per island, and where an island sits
#include "core/fit/IslandFit.h"
#include "core/fit/IslandPlacement.h"
#include "core/fit/IslandPose.h"

// solve: spacing and collision corrections of the fitted poses, and the contact report
#include "core/solve/ContactReport.h"
#include "core/solve/SolveSettings.h"
#include "core/solve/Solver.h"
#include "core/solve/collision/CollisionShape.h"
#include "core/solve/collision/ContactCache.h"
#include "core/solve/collision/PairGeometry.h"
#include "core/solve/collision/SeparatingAxes.h"

// deform: the deformer's settings and their table, the CPU pipeline, the vertex pass and the
// island matrices as the GPU reads them
#include "core/deform/DeformPipeline.h"
#include "core/deform/DeformSettings.h"
#include "core/deform/DeformerSettingsTable.h"
#include "core/deform/IslandMatrixFloats.h"
#include "core/deform/VertexPass.h"
