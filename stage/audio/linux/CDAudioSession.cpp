/*
 * Stores the audio category and the active flag for the whole process and accepts each change
 * without checking it.
 */
#include "stage/audio/linux/CDAudioSession.h"

namespace sound {

namespace {
// A function-local static is built on the first call, so static initialisers elsewhere can use it.
std::string& sessionCategory() {
    static std::string category = kCDAudioSessionCategorySoloAmbient;
    return category;
}
bool s_sessionActive = false;
}  // namespace

bool CDAudioSession::setCategory(const std::string& category) {
    sessionCategory() = category;
    return true;
}

const std::string& CDAudioSession::category() { return sessionCategory(); }

bool CDAudioSession::setActive(bool active) {
    s_sessionActive = active;
    return true;
}

bool CDAudioSession::active() { return s_sessionActive; }

}  // namespace sound
