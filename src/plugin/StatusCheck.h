// One way to check a host status: a failure is reported with this source file and line through
// the host's API-error report and returned from the calling function, so no failed status is
// lost or overwritten on its way out.
#pragma once

#include <maya/MStatus.h>

#define VORLAN_CHECK(expression)                              \
    do {                                                      \
        const MStatus vorlanCheckStatus_ = (expression);      \
        if (!vorlanCheckStatus_) {                            \
            vorlanCheckStatus_.pAPIerror(__FILE__, __LINE__); \
            return vorlanCheckStatus_;                        \
        }                                                     \
    } while (0)
