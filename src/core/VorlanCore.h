// Umbrella header of the host-free core.
#pragma once

#include "core/BindData.h"
#include "core/BindText.h"
#include "core/IslandPose.h"
#include "core/Math.h"
#include "core/Parallel.h"
#include "core/SolveSettings.h"
#include "core/Topology.h"
