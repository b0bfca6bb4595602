#pragma once

#include "stage/platform/ApplicationProtocol.h"

namespace stage {

// The running application: one shared instance, the frame clock's interval, the user's
// language and the kind of device. The game derives its delegate from it.
class Application : public ApplicationProtocol {
public:
    // Registers this object as the shared application.
    Application();
    ~Application() override;

    // The shared application, or null.
    static Application* getInstance();

    // Calls applicationDidFinishLaunching and, when it succeeds, starts the frame clock.
    // Does not block: the platform's event loop drives everything afterwards. Returns 0.
    int run();

    void setAnimationInterval(double interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;

    // Does nothing.
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight);

protected:
    static Application* sm_pSharedApplication;
};

}  // namespace stage
