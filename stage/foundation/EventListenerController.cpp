/*
 * Defines the id string under which controller events are routed.
 */
#include "stage/foundation/EventListenerController.h"

namespace stage {

const std::string EventListenerController::LISTENER_ID = "__st_controller";

}  // namespace stage
