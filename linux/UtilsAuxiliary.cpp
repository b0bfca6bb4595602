/*
 * Handles presses on the update alerts; a press under tag 10001 is only logged, whatever the
 * index.
 */
#include "linux/UtilsAuxiliary.h"

#include "linux/Utils.h"
#include "stage/foundation/Log.h"

namespace stage {

void UtilsAuxiliary::alertViewClickedButtonAtIndex(int tag, long index) {
    if (tag == Utils::kOptionalUpdateTag && index == 1) Utils::openWebpage(m_url_);
    log("clickButtonAtIndex:%ld", index);
}

}  // namespace stage
