// Linked into every fuzz target and its replay program: the engine's log lines are muted
// before the first input runs. A target checks outcomes, not log text, and a line per input
// would cost more than the parsing it reports on.
#include "stage/foundation/Log.h"

namespace {

const bool g_muted = [] {
    stage::setLogMuted(true);
    return true;
}();

}  // namespace
