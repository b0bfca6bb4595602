#pragma once
// Class functions every account screen shares: screen metrics, bundle images, display
// widths of mixed Chinese and Latin text, the tips popup for result codes, the input
// validators, the password digest, the slides between stacked screens and the avatar file.
#include "ComPlatfrom/kit/KitTypes.h"
#include "stage/platform/linux/BridgeValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace stage::account {

class Bitmap;
class View;

class CommonFunc {
public:
    // Marks the tips popup inside its view.
    static constexpr int kTipsViewTag = 20150212;

    static Size getScreenSize();
    // Also swaps the members of `keyboard` where the screen bounds are swapped.
    static Size getScreenSize(Size* keyboard);
    static Size getScreenSizeByOrientation(int orientation);
    // The longer screen side over 667.
    static double getAdaptCoefficient();

    static std::shared_ptr<Bitmap> getBundleImageByName(const std::string& name);
    static bool judgeStrStr(const std::string& text, const std::string& sought);
    // Display width: 2 for a UTF-16 unit from U+0800 up, 1 for the others; a surrogate
    // pair counts its two units.
    static uint64_t getCountFromString(const std::string& text);
    // The longest beginning whose width is within `count`; never splits a character.
    static std::string CutoutString(const std::string& text, uint64_t count);

    // The most of a server's text a tip shows (code 117's "tel" names a phone number).
    static constexpr size_t kServerTextBytes = 32;
    // At most `maxBytes` bytes of the text, cut at a UTF-8 boundary and ended with "…"
    // when it is longer.
    static std::string boundedText(const std::string& text, size_t maxBytes);

    // The popup's message for a code ("" when the code has none); a server's text in it is
    // bounded first.
    static std::string tipsText(int64_t code, const std::optional<std::string>& extra);
    static void popupTipsView(View* view, int64_t code, const std::optional<std::string>& extra);
    static void printLoadLog(int64_t code);
    // The tips for a login reply that did not log in: its refusal code with "tel" as extra
    // text, or "登录失败" for no reply, an empty one or one without its fields.
    static void popupLoginFailure(View* view, const BridgeValue* reply);
    static std::shared_ptr<Bitmap> reSizeImage(const std::shared_ptr<Bitmap>& image, Size size);

    static bool isValidateTel(const std::string& text);
    static bool isValidateUserName(const std::string& text);
    static bool isValidatePassword(const std::string& text);
    static bool isValidateVerificationCode(const std::string& text);
    static int64_t checkTel(const std::optional<std::string>& text);
    static int64_t checkUserName(const std::optional<std::string>& text);
    static int64_t checkPassword(const std::optional<std::string>& text);
    static int64_t checkVerificationCode(const std::optional<std::string>& text);

    // MD5 of the UTF-8 bytes as 32 upper-case hexadecimal digits.
    static std::string md5HexDigest(const std::string& text);

    // The leaving screen slides out to the left while the arriving one comes in from the
    // right; backOldViewAnimation slides both back and then removes the leaving screen.
    static void enterNewViewAnimation(View* leaving, View* arriving);
    static void backOldViewAnimation(View* returning, View* leaving);

    static std::string getPhotoImgPath();
    static std::shared_ptr<Bitmap> getPhotoUIImage();
};

}  // namespace stage::account
