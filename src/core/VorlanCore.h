// Umbrella header of the host-free core.
#pragma once

#include "core/BindData.h"
#include "core/BindText.h"
#include "core/IslandPose.h"
#include "core/Math.h"
#include "core/Parallel.h"
#include "core/SolveSettings.h"
#include "core/Topology.h"
#include "core/CollisionShape.h"
#include "core/PairGeometry.h"
#include "core/SeparatingAxes.h"
#include "core/MeshSnapshot.h"
#include "core/bind/BindBuilder.h"
#include "core/bind/BodyTriangleIndex.h"
#include "core/IslandFit.h"
#include "core/Solver.h"
#include "core/Deform.h"
