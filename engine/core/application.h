// Application: the game's hooks. The backend creates the surface, then calls them.
#pragma once

#include "engine/core/director.h"

namespace eng {

class Application {
public:
    Application();
    virtual ~Application();
    // The one application of the process (nullptr before one is created).
    static Application* instance();

    // Asked before the drawing surface exists.
    virtual void surfaceAttributes(SurfaceAttributes& /*attributes*/) {}
    // Launching has finished: build the first scene. Returns whether launching succeeded.
    virtual bool onLaunchFinished() = 0;
    virtual void onEnteredBackground() = 0;
    virtual void onEnteringForeground() = 0;
};

}  // namespace eng
