// The frame context handed to a draw override's geometry callback.
#pragma once

#include <maya/MFrameContext.h>

namespace MHWRender {

class MDrawContext : public MFrameContext {
public:
    using MFrameContext::MFrameContext;
};

}  // namespace MHWRender
