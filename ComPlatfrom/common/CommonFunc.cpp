/*
 * Gathers what the account screens share: screen measures, text width, tips, image scaling, input
 * checks, a digest, slides and the avatar. Numeric codes tie the checks to the tips: a check
 * returns 0 or a message code, tipsText() turns a code into words, and popupTipsView() shows them
 * on a view. Failed logins enter the same path through popupLoginFailure(). Screen size,
 * orientation and system version are read from the environment at each call, so results follow a
 * rotation.
 */
#include "ComPlatfrom/common/CommonFunc.h"

#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/Utf16.h"
#include "ComPlatfrom/kit/View.h"
#include "ComPlatfrom/load/PassportReply.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/CryptoLibrary.h"

#include "ComPlatfrom/kit/CairoLibrary.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace stage::account {

namespace {

// Codes 117 and 403 are absent because tipsText() builds their words itself. A code found in
// neither place yields empty text, and then no popup appears.
const std::map<int64_t, std::string>& tipsMessages() {
    static const std::map<int64_t, std::string> messages = {
        {1, "请输入正确的手机号"},
        {2, "手机号不能为空"},
        {3, "此手机号已注册"},
        {4, "账号已保存至手机相册"},
        {5, "密码应由6-12位字母或数字组成"},
        {6, "密码不能为空"},
        {7, "验证码应由6位数字组成"},
        {8, "请输入验证码"},
        {9, "昵称应由4-12位非特殊字符组成"},
        {10, "请输入昵称"},
        {11, "请输入正确的临时账号"},
        {12, "临时账号为空"},
        {13, "请输入8位数字的恢复码"},
        {14, "恢复码为空"},
        {15, "两次设置的密码不相同"},
        {100, "应用id无效"},
        {101, "用户id不存在"},
        {102, "账号已存在"},
        {103, "账号不存在"},
        {104, "账号格式错误"},
        {105, "账号类型错误"},
        {106, "账号或密码错误"},
        {107, "密码格式错误"},
        {111, "登录状态异常，请重新登陆"},
        {112, "验证码错误"},
        {113, "验证码已过期"},
        {114, "昵称已存在"},
        {115, "昵称格式错误"},
        {116, "上传头像失败"},
        {400, "数据库操作失败"},
        {401, "参数错误"},
        {402, "未知错误"},
    };
    return messages;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The width one code point adds: each UTF-16 unit counts 2 from U+0800 up, else 1.
uint64_t displayWidth(const CodePoint& cp) {
    if (cp.units == 2) return 2;  // a surrogate pair: two units of width 1
    return cp.valid && cp.value >= 0x800 ? 2 : 1;
}

// A relative move: size and height on the screen stay, and two opposite calls cancel out, which
// the slides below rely on.
void slideBy(View* view, double dx) {
    const Point c = view->center();
    view->setCenter(Point(c.x + dx, c.y));
}

}  // namespace

// ---- screen metrics ----

Size CommonFunc::getScreenSizeByOrientation(int orientation) {
    // On a system before 8 a 320x568 screen becomes 568x320 for orientations 3 and 4; for other
    // orientations or later systems the size is returned as it is.
    const Environment& env = Environment::shared();
    Size size = env.screenSize();
    // Systems before 8 report portrait bounds whatever the orientation.
    if ((orientation == 3 || orientation == 4) && env.systemVersion() < 8.0) std::swap(size.width, size.height);
    return size;
}

Size CommonFunc::getScreenSize() { return getScreenSizeByOrientation(Environment::shared().statusBarOrientation()); }

// Turns the keyboard size in place by the same rule, so pass a freshly measured one: a second call
// would swap it back. Null is allowed and skips that part.
Size CommonFunc::getScreenSize(Size* keyboard) {
    const Environment& env = Environment::shared();
    const int orientation = env.statusBarOrientation();
    if (keyboard && (orientation == 3 || orientation == 4) && env.systemVersion() < 8.0)
        std::swap(keyboard->width, keyboard->height);
    return getScreenSizeByOrientation(orientation);
}

double CommonFunc::getAdaptCoefficient() {
    const Size size = Environment::shared().screenSize();
    // Uses the longer side, so rotation does not change the result: 736 gives about 1.10.
    return std::max(size.width, size.height) / 667.0;
}

// ---- images and text ----

std::shared_ptr<Bitmap> CommonFunc::getBundleImageByName(const std::string& name) { return Bitmap::named(name); }

// An empty sought text counts as found in every text, because find() then returns 0.
bool CommonFunc::judgeStrStr(const std::string& text, const std::string& sought) {
    return text.find(sought) != std::string::npos;
}

// The width of "ab中" is 1 + 1 + 2 = 4. The scan moves on by the length codePointAt() reports, so
// that must be at least 1 even for malformed bytes.
uint64_t CommonFunc::getCountFromString(const std::string& text) {
    uint64_t width = 0;
    for (size_t i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        width += displayWidth(cp);
        i += cp.length;
    }
    return width;
}

std::string CommonFunc::CutoutString(const std::string& text, uint64_t count) {
    uint64_t width = 0;
    size_t i = 0;
    while (i < text.size()) {
        const CodePoint cp = codePointAt(text, i);
        // Stops before the first character that would pass the limit and looks no further: "a中b"
        // cut to 2 gives "a", though "b" alone would still fit. Whole code points are kept, so the
        // UTF-8 is not split.
        if (width + displayWidth(cp) > count) break;
        width += displayWidth(cp);
        i += cp.length;
    }
    return text.substr(0, i);
}

// ---- tips ----

std::string CommonFunc::boundedText(const std::string& text, size_t maxBytes) {
    // The limit applies to the kept text; the ellipsis adds three more bytes. "中文" with a limit of
    // 4 keeps the first 3 bytes and becomes "中…", 6 bytes long.
    if (text.size() <= maxBytes) return text;
    size_t cut = 0;
    for (size_t i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        if (i + cp.length > maxBytes) break;
        i += cp.length;
        cut = i;
    }
    return text.substr(0, cut) + "…";
}

std::string CommonFunc::tipsText(int64_t code, const std::optional<std::string>& extra) {
    // The caller's own words are shown unchanged and without a length limit; without any, the
    // result is empty.
    if (code == 403) return extra.value_or(std::string());
    if (code == 117) {
        // Shortened before the phone check, so a text that was cut ends in an ellipsis, fails the
        // check and is shown unmasked. A whole number such as 13812345678 becomes 138****5678.
        std::string shown = boundedText(extra.value_or(std::string()), kServerTextBytes);
        // A phone number shows only its first three and last four digits.
        if (checkTel(shown) == 0) shown.replace(3, 4, "****");
        return "该临时账号已绑定，请用" + shown + "登录";
    }
    auto it = tipsMessages().find(code);
    return it == tipsMessages().end() ? std::string() : it->second;
}

void CommonFunc::printLoadLog(int64_t code) {
    if (!VADedAdedivuz::sharedVADedAdedivuz()->debugMode()) return;
    // Input codes below 100 and those from 116 up are not logged. Code 0 has no message, so
    // popupTipsView() returns before it could reach this line.
    if (code == 0 || (code >= 100 && code <= 115)) stage::log("VADedAdedivuz:ErrorCode = %d", static_cast<int>(code));
}

// A null or empty reply, or one with result 0, gets the general failure message. Other replies
// show their own code; the "tel" field passed along matters for codes 117 and 403, the two that
// use extra text.
void CommonFunc::popupLoginFailure(View* view, const BridgeValue* reply) {
    if (reply && !reply->entries.empty() && PassportReply::resultCode(*reply) != 0)
        popupTipsView(view, PassportReply::resultCode(*reply), PassportReply::textField(*reply, "tel"));
    else
        popupTipsView(view, 403, std::string("登录失败"));
}

void CommonFunc::popupTipsView(View* view, int64_t code, const std::optional<std::string>& extra) {
    if (view == nullptr) return;
    // One popup per view: a new one takes the place of the last at once.
    for (const auto& sub : std::vector<std::shared_ptr<View>>(view->subviews()))
        if (sub->tag() == kTipsViewTag) {
            // The loop walks a copy of the subviews because removal changes the view's own list.
            // Ending the animations also ends the old popup's pending fade.
            sub->removeAllAnimations();
            sub->removeFromSuperview();
        }
    const std::string text = tipsText(code, extra);
    // Checked after the removal, so a code without text still clears the popup that was showing.
    if (text.empty()) return;
    printLoadLog(code);

    const Rect area = view->bounds();
    // The label gets 80% of the view's width and no height yet; sizeToFit() finds the real size
    // once font, text and unlimited line count are set. It has to come after those, and the box
    // size depends on it.
    std::shared_ptr<Label> label = Label::create(Rect(0, 0, area.size.width * 0.8, 0));
    label->setFont(Font::system(15));
    label->setTextColor(Color::rgb(209, 209, 209, 0.9));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    label->setNumberOfLines(0);
    label->setText(text);
    label->sizeToFit();
    const Size labelSize = label->bounds().size;

    // Leaves 15 points beside the text and 10 above and below once the label is centred.
    std::shared_ptr<View> box = View::create(Rect(0, 0, labelSize.width + 30, labelSize.height + 20));
    box->setBackgroundColor(Color::rgb(76, 76, 76, 0.9));
    box->setCornerRadius(10);
    box->setTag(kTipsViewTag);
    box->setCenter(Point(area.midX(), area.midY() + 30));
    view->addSubview(box);
    // Uses the box's bounds, not its frame, because the label is placed in the box's own
    // coordinates.
    label->setCenter(Point(box->bounds().midX(), box->bounds().midY()));
    box->addSubview(label);

    // The hidden starting state must be set before animate(), which moves from here to full size.
    box->setAlpha(0);
    box->setTransform(Transform::scale(0, 0));
    // The completions hold the box weakly, so waiting for the fade does not keep a popup alive
    // after its view is gone.
    std::weak_ptr<View> weak = box;
    View::animate(
        0.3,
        [box]() {
            box->setAlpha(1);
            box->setTransform(Transform::scale(1, 1));
        },
        [weak](bool finished) {
            std::shared_ptr<View> shown = weak.lock();
            // Taken off early by the next popup: nothing more to do.
            if (!finished || !shown || !shown->superview()) return;
            View::animate(
                0.3, 3.0, AnimationCurve::Linear,
                [shown]() {
                    shown->setAlpha(0);
                    shown->setTransform(Transform::scale(0.01, 0.01));
                },
                [weak](bool) {
                    std::shared_ptr<View> faded = weak.lock();
                    if (!faded) return;
                    faded->setTransform(Transform::scale(0, 0));
                    faded->removeAllAnimations();
                    faded->removeFromSuperview();
                });
        });
}

namespace {

// The image averaged over blocks of fx x fy pixels (edge blocks cut short), alpha-weighted
// so that transparent pixels lend no colour; the orientation tag is kept.
std::shared_ptr<Bitmap> averagedOverBlocks(const Bitmap& image, int fx, int fy) {
    const int sw = image.pixelWidth(), sh = image.pixelHeight();
    // Rounded up so that the edge is covered: 10 pixels in blocks of 4 give 3 blocks, the last one
    // 2 wide.
    const int w = (sw + fx - 1) / fx, h = (sh + fy - 1) / fy;
    const uint8_t* src = image.rgba().data();
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    // One row of blocks is summed at a time. The sums need 64 bits: a pixel adds up to 255 * 255 =
    // 65025, which would overflow 32 bits after some 66,000 pixels.
    std::vector<uint64_t> sums(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int rowEnd = std::min(sh, (y + 1) * fy);
        for (int sy = y * fy; sy < rowEnd; ++sy) {
            // The pointer runs on through the whole source row; blocks lie side by side, so it is
            // not set back between them.
            const uint8_t* p = src + static_cast<size_t>(sy) * sw * 4;
            for (int x = 0; x < w; ++x) {
                uint64_t* sum = &sums[static_cast<size_t>(x) * 4];
                for (int sx = x * fx, end = std::min(sw, sx + fx); sx < end; ++sx, p += 4) {
                    const uint32_t a = p[3];
                    sum[0] += p[0] * a;
                    sum[1] += p[1] * a;
                    sum[2] += p[2] * a;
                    sum[3] += a;
                }
            }
        }
        const uint64_t rows = static_cast<uint64_t>(rowEnd - y * fy);
        for (int x = 0; x < w; ++x) {
            const uint64_t* sum = &sums[static_cast<size_t>(x) * 4];
            uint8_t* q = &out[(static_cast<size_t>(y) * w + x) * 4];
            const uint64_t a = sum[3];
            // Counts the pixels really inside the block, which is fewer at the right and bottom
            // edges.
            const uint64_t count = rows * static_cast<uint64_t>(std::min(sw, (x + 1) * fx) - x * fx);
            // Colour is divided by the alpha sum, alpha by the pixel count, both rounded to
            // nearest. An opaque red and a fully transparent pixel give red 255 with alpha (255 +
            // 1) / 2 = 128. A wholly transparent block gets colour 0, which also avoids dividing
            // by zero.
            for (int c = 0; c < 3; ++c) q[c] = a ? static_cast<uint8_t>((sum[c] + a / 2) / a) : 0;
            q[3] = static_cast<uint8_t>((a + count / 2) / count);
        }
    }
    std::shared_ptr<Bitmap> reduced = Bitmap::fromRGBA(w, h, std::move(out), image.scale());
    return reduced && image.orientation() != 0 ? reduced->withOrientation(image.orientation()) : reduced;
}

}  // namespace

std::shared_ptr<Bitmap> CommonFunc::reSizeImage(const std::shared_ptr<Bitmap>& image, Size size) {
    // Sizes are rounded to whole pixels first, so a side of 0.4 becomes 0 and the result is null.
    // The area is multiplied in 64 bits to keep the limit test from overflowing.
    const int w = static_cast<int>(std::lround(size.width)), h = static_cast<int>(std::lround(size.height));
    if (!image || w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > Bitmap::kMaxPixels)
        return nullptr;
    // A large shrink is mostly done by block averaging, which costs a fraction of the
    // drawing library's filtered scaling; that then scales by less than two.
    std::shared_ptr<Bitmap> source = image;
    // With these orientations the stored pixels lie across the shown picture, so stored width is
    // compared with the target height and the other way round.
    const bool sideways = image->orientation() == 2 || image->orientation() == 3;
    // Whole-number division: 1000 pixels to 300 gives blocks of 3 and 334 pixels, leaving a scale
    // of about 1.1 for the drawing step. When enlarging the quotient is 0, and the lower bound of
    // 1 leaves that axis alone.
    const int fx = std::max(1, image->pixelWidth() / (sideways ? h : w));
    const int fy = std::max(1, image->pixelHeight() / (sideways ? w : h));
    if (fx > 1 || fy > 1) {
        // If the reduced bitmap cannot be made, the full image is drawn instead; the result is
        // then slower, not missing.
        if (std::shared_ptr<Bitmap> reduced = averagedOverBlocks(*image, fx, fy)) source = reduced;
    }
    cairo_surface_t* surface = Canvas::createSurface(w, h);
    cairo_t* cr = cairo_library::cairo_create(surface);
    Canvas(cr).drawImage(*source, Rect(0, 0, w, h), ImageFit::Stretch);
    cairo_library::cairo_destroy(cr);
    std::shared_ptr<Bitmap> out = Canvas::bitmapFromSurface(surface, 1);
    // The surface must last until the bitmap has been taken from it. Cairo objects are not
    // released by scope, so a return added above needs its own destroy calls.
    cairo_library::cairo_surface_destroy(surface);
    return out;
}

// ---- validators ----

bool CommonFunc::isValidateTel(const std::string& text) {
    // The length is tested first, which makes reading the first two bytes valid. 13812345678
    // passes; 19812345678 fails on its second digit.
    if (text.size() != 11 || text[0] != '1' || text[1] < '3' || text[1] > '8') return false;
    return std::all_of(text.begin(), text.end(), isAsciiDigit);
}

bool CommonFunc::isValidateUserName(const std::string& text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        // Accepts ASCII letters and digits and U+4E00 to U+9FA5, at any length above zero: "张三a1"
        // passes, "a_b" does not. The cast to char is reached for values below 0x80 alone.
        const bool ok = cp.valid && ((cp.value < 0x80 && isAsciiAlnum(static_cast<char>(cp.value))) ||
                                     (cp.value >= 0x4E00 && cp.value <= 0x9FA5));
        if (!ok) return false;
        i += cp.length;
    }
    return true;
}

bool CommonFunc::isValidatePassword(const std::string& text) {
    // Counting bytes is enough, since a text with characters of several bytes fails the ASCII test
    // anyway.
    return text.size() >= 6 && text.size() <= 12 && std::all_of(text.begin(), text.end(), isAsciiAlnum);
}

bool CommonFunc::isValidateVerificationCode(const std::string& text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// The four checks return 0 or the code of their tip. Absent and empty text give the same code as
// malformed text, so a caller wanting the separate "empty" message must test for that first.
int64_t CommonFunc::checkTel(const std::optional<std::string>& text) {
    return text && !text->empty() && isValidateTel(*text) ? 0 : 1;
}
int64_t CommonFunc::checkUserName(const std::optional<std::string>& text) {
    return text && !text->empty() && isValidateUserName(*text) ? 0 : 9;
}
int64_t CommonFunc::checkPassword(const std::optional<std::string>& text) {
    return text && !text->empty() && isValidatePassword(*text) ? 0 : 5;
}
int64_t CommonFunc::checkVerificationCode(const std::optional<std::string>& text) {
    return text && !text->empty() && isValidateVerificationCode(*text) ? 0 : 7;
}

// ---- digest ----

std::string CommonFunc::md5HexDigest(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    namespace crypto = stage::crypto_library;
    // On failure the result is empty, which cannot be mistaken for a digest: a real one has 32
    // upper-case hex digits.
    if (crypto::EVP_Digest(text.data(), text.size(), digest, &length, crypto::EVP_md5(), nullptr) != 1 ||
        length != 16) {
        stage::log("VADedAdedivuz: MD5 is not available");
        return std::string();
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// ---- slides ----

void CommonFunc::enterNewViewAnimation(View* leaving, View* arriving) {
    // Both views must be owned by a shared_ptr, because shared_from_this() is used to keep them
    // alive through the slide.
    if (leaving == nullptr || arriving == nullptr) return;
    if (std::shared_ptr<View> container = arriving->superview()) {
        const double k = getAdaptCoefficient();
        container->setTransform(Transform::scale(k, k));
    }
    const double arrivingWidth = arriving->frame().size.width;
    const double leavingWidth = leaving->frame().size.width;
    // The arriving view must already stand at its final place. It is first moved right by its own
    // width without animation, then slides back: at width 300 it goes from +300 to 0 while the old
    // view goes from 0 to -300.
    slideBy(arriving, arrivingWidth);
    std::shared_ptr<View> out = leaving->shared_from_this(), in = arriving->shared_from_this();
    View::animate(0.2, [out, in, leavingWidth, arrivingWidth]() {
        slideBy(out.get(), -leavingWidth);
        slideBy(in.get(), -arrivingWidth);
    });
}

// The reverse slide: both views move right, so the returning one must still stand one width to the
// left, where enterNewViewAnimation() left it.
void CommonFunc::backOldViewAnimation(View* returning, View* leaving) {
    if (returning == nullptr || leaving == nullptr) return;
    const double returningWidth = returning->frame().size.width;
    const double leavingWidth = leaving->frame().size.width;
    std::shared_ptr<View> back = returning->shared_from_this(), out = leaving->shared_from_this();
    // The leaving view's screen: its container's parent.
    std::weak_ptr<View> screen;
    // Looked up before the slide and held weakly. Without a container or a parent it stays empty,
    // and nothing is removed at the end.
    if (std::shared_ptr<View> container = leaving->superview()) screen = container->superview();
    View::animate(
        0.2,
        [back, out, returningWidth, leavingWidth]() {
            slideBy(back.get(), returningWidth);
            slideBy(out.get(), leavingWidth);
        },
        [screen](bool) {
            if (std::shared_ptr<View> gone = screen.lock()) {
                gone->removeAllAnimations();
                gone->removeFromSuperview();
            }
        });
}

// ---- avatar ----

std::string CommonFunc::getPhotoImgPath() {
    return Environment::shared().documentsPath() + "/yjcomplatformphoto@2x.jpg";
}

std::shared_ptr<Bitmap> CommonFunc::getPhotoUIImage() {
    const std::string path = getPhotoImgPath();
    // A file that exists but cannot be turned into a bitmap falls through to the bundled icon,
    // just like a missing one.
    if (FileUtils::getInstance()->isFileExist(path))
        if (std::shared_ptr<Bitmap> photo = Bitmap::fromFile(path)) return photo;
    return Bitmap::named("yjicon.png");
}

}  // namespace stage::account
