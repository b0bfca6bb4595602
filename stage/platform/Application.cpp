#include "stage/platform/Application.h"

#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/STDirectorCaller.h"

#include <cstring>

namespace stage {

Application* Application::sm_pSharedApplication = nullptr;

Application::Application() {
    sm_pSharedApplication = this;
}

Application::~Application() {
    sm_pSharedApplication = nullptr;
}

Application* Application::getInstance() {
    return sm_pSharedApplication;
}

int Application::run() {
    if (applicationDidFinishLaunching()) STDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(double interval) {
    STDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

const char* Application::getCurrentLanguageCode() {
    static char code[3] = {};
    std::string language = platform::preferredLanguageCode();
    std::strncpy(code, language.c_str(), 2);
    code[2] = '\0';
    return code;
}

LanguageType Application::getCurrentLanguage() {
    static const struct {
        const char* code;
        LanguageType language;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},    {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
    };
    std::string language = platform::preferredLanguageCode();
    for (const auto& entry : kLanguages) {
        if (language == entry.code) return entry.language;
    }
    return LanguageType::ENGLISH;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    return platform::deviceIdiom() == platform::DeviceIdiom::Pad ? Platform::OS_IPAD : Platform::OS_IPHONE;
}

void Application::applicationScreenSizeChanged(int newWidth, int newHeight) {
    (void)newWidth;
    (void)newHeight;
}

}  // namespace stage
