/*
 * Defines the loader for the functions in STAGE_CHIPMUNK_FUNCTIONS, opening libchipmunk.so.7.
 */
#include "stage/physics/ChipmunkLibrary.h"

namespace stage::chipmunk_library {

STAGE_LIBRARY_API("libchipmunk.so.7", "physics", STAGE_CHIPMUNK_FUNCTIONS)

}  // namespace stage::chipmunk_library
