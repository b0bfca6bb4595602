#pragma once

namespace stage {

// Under the leak checker, keeps the GL driver modules that are loaded now from being
// unloaded. The window library closes its EGL display when its video subsystem stops, and
// the driver is unloaded with it; memory the driver set up once (for the process) is then
// held only by a module that is gone, and the leak checker reports it with no names at all.
// Kept resident, those blocks stay reachable, as they are in a process that never closes
// its display. Does nothing in other builds.
void pinGLDriverUnderLeakChecker();

}  // namespace stage
