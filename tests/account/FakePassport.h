#pragma once
// The tests' fake passport (fake_passport.py) and a session that signs with its key.
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "support/TestPaths.h"

#include <chrono>
#include <string>
#include <thread>

namespace stage::account::test {

inline std::string fakePassportPath() { return std::string(stage::test::peersDir()) + "/../account/fake_passport.py"; }

// The key the fake passport checks signatures with.
inline const char* fakePassportKey() { return "Key9"; }

inline void startPassportSession() {
    SaveLoginInfo* session = SaveLoginInfo::shareInstance();
    session->reset();
    session->setAppId("1001");
    session->setAppKey(fakePassportKey());
    session->setSc("c7");
}

// Polls the loop (0.2 s of virtual time a round, with a little real time for the
// transfer) until `done` holds, at most `rounds` times.
template <class Done>
void pollUntil(Done done, int rounds = 2000) {
    for (int i = 0; i < rounds && !done(); ++i) {
        MainLoop::main().advance(0.2);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace stage::account::test
