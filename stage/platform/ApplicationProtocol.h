#pragma once

namespace stage {

// The language numbers of getCurrentLanguage.
enum class LanguageType {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
};

// The application's life cycle as the game sees it: the game's delegate implements the
// three life-cycle operations, the platform's Application the rest.
class ApplicationProtocol {
public:
    // The platform numbers of getTargetPlatform.
    enum class Platform {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    // Destroys the script engine manager and the autorelease pool manager.
    virtual ~ApplicationProtocol();

    // The game sets up its director and first scene here; false stops the start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Seconds between frames.
    virtual void setAnimationInterval(double interval) = 0;
    virtual LanguageType getCurrentLanguage() = 0;
    // Two-letter code such as "en"; the same static buffer every time.
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
};

}  // namespace stage
