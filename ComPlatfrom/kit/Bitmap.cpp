/*
 * Makes straight-alpha RGBA bitmaps from PNG or JPEG bytes and encodes them back. named() and
 * fromFile() read a file and pass its bytes to fromData(), which decodes them through Image and
 * hands the pixels to fromRGBA(), where sizes are checked and the Bitmap is built. named() also
 * keeps its results in a process-wide cache, so callers asking for the same name share one bitmap.
 * Writing runs the other way: writeToFile() picks an encoder by extension and saves the bytes it
 * returns.
 */
#include "ComPlatfrom/kit/Bitmap.h"

#include "ComPlatfrom/kit/BundleLocations.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <map>
#include <unistd.h>

namespace stage::account {

namespace {

std::map<std::string, std::shared_ptr<Bitmap>>& namedBitmapCache() {
    static std::map<std::string, std::shared_ptr<Bitmap>> cache;
    return cache;
}

bool nameHasDoubleScale(const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0;
}

// The decoded image as straight-alpha RGBA.
bool imageToRGBA(const Image& image, std::vector<uint8_t>& out) {
    const int w = image.getWidth(), h = image.getHeight();
    const uint8_t* src = image.getData();
    if (w <= 0 || h <= 0 || src == nullptr) return false;
    // Widened before multiplying, so large dimensions do not overflow int.
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    size_t channels = 0;
    switch (image.getRenderFormat()) {
    case PixelFormat::RGBA8888: channels = 4; break;
    case PixelFormat::RGB888: channels = 3; break;
    case PixelFormat::AI88: channels = 2; break;
    case PixelFormat::I8: channels = 1; break;
    default: return false;
    }
    // A buffer shorter than the format calls for is refused, as the loop below would read past its
    // end.
    if (static_cast<size_t>(image.getDataLen()) < pixels * channels) return false;
    out.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* s = src + i * channels;
        uint8_t* d = out.data() + i * 4;
        switch (channels) {
        case 4: d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3]; break;
        case 3: d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255; break;
        case 2: d[0] = d[1] = d[2] = s[0], d[3] = s[1]; break;
        default: d[0] = d[1] = d[2] = s[0], d[3] = 255; break;
        }
        // Undoes premultiplication with rounding: 64 at alpha 128 becomes (64 * 255 + 64) / 128 =
        // 128. Alpha 0 would divide by zero and alpha 255 changes nothing, so both are skipped;
        // the min() guards against a colour larger than its alpha.
        if (channels == 4 && image.isPremultipliedAlpha() && d[3] != 0 && d[3] != 255)
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::min(255, (d[c] * 255 + d[3] / 2) / d[3]));
    }
    return true;
}

struct JpegFailure {
    // Must stay the first member: libjpeg knows just this part, and jpegFailureExit casts its
    // address back to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg expects error_exit not to return, so this jumps back to the setjmp in encodeJPEG.
void jpegFailureExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }
// Replaces the default handler, which prints to stderr.
void jpegQuietMessage(j_common_ptr) {}

void pngAppend(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void pngFlushNothing(png_structp) {}

}  // namespace

std::shared_ptr<Bitmap> Bitmap::named(const std::string& bundleName) {
    // Failures return null and are not cached, so a later call with the same name tries again.
    if (bundleName.empty()) return nullptr;
    auto& cache = namedBitmapCache();
    auto it = cache.find(bundleName);
    if (it != cache.end()) return it->second;
    const std::string path = BundleLocations::pathFor(bundleName);
    if (path.empty()) return nullptr;
    FileUtils* files = FileUtils::getInstance();
    const Data data = files->getDataFromFile(path);
    if (data.getSize() <= 0) return nullptr;
    std::shared_ptr<Bitmap> bitmap =
        fromData(std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())),
                 nameHasDoubleScale(bundleName) ? 2 : 1);
    if (!bitmap) return nullptr;
    bitmap->name_ = bundleName;
    cache[bundleName] = bitmap;
    return bitmap;
}

void Bitmap::clearNamedCache() {
    // Bitmaps still held elsewhere live on; the next named() call for them decodes a new copy.
    namedBitmapCache().clear();
    BundleLocations::forgetReported();
}

// Nothing is cached here, so each call reads and decodes the file again.
std::shared_ptr<Bitmap> Bitmap::fromFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) return nullptr;
    const Data data = files->getDataFromFile(path);
    if (data.getSize() <= 0) return nullptr;
    return fromData(std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())),
                    nameHasDoubleScale(path) ? 2 : 1);
}

std::shared_ptr<Bitmap> Bitmap::fromData(const std::string& bytes, double scale, int jpegShortSideAtLeast) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto length = static_cast<ssize_t>(bytes.size());
    // The type is judged by the content, not by a file name.
    if (!Image::isPng(data, length) && !Image::isJpg(data, length)) return nullptr;
    Image* image = new Image();
    std::vector<uint8_t> rgba;
    // Has to come before the decoding call below to have an effect on it.
    image->setJpegShortSideAtLeast(jpegShortSideAtLeast);
    bool ok = image->initWithImageData(data, length);
    int w = image->getWidth(), h = image->getHeight();
    // Multiplied in 64 bits so the product cannot wrap and slip under the limit.
    if (ok && static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxPixels) {
        stage::log("VADedAdedivuz: image of %d x %d pixels refused (over 16 M pixels)", w, h);
        ok = false;
    }
    if (ok) ok = imageToRGBA(*image, rgba);
    // Released on success and failure alike. By now the pixels are in rgba and the dimensions in w
    // and h, so nothing below needs the image.
    image->release();
    if (!ok) return nullptr;
    return fromRGBA(w, h, std::move(rgba), scale);
}

std::shared_ptr<Bitmap> Bitmap::fromRGBA(int width, int height, std::vector<uint8_t> rgba, double scale) {
    // The buffer has to match the dimensions exactly, four bytes a pixel: 2 x 3 needs 24. pixel()
    // and the encoders index into it relying on this.
    if (width <= 0 || height <= 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        stage::log("VADedAdedivuz: bad bitmap of %d x %d pixels", width, height);
        return nullptr;
    }
    std::shared_ptr<Bitmap> bitmap(new Bitmap());
    bitmap->width_ = width;
    bitmap->height_ = height;
    // A zero or negative scale becomes 1, which keeps the divisions in size() valid.
    bitmap->scale_ = scale > 0 ? scale : 1;
    bitmap->rgba_ = std::move(rgba);
    return bitmap;
}

Size Bitmap::size() const {
    const double w = width_ / scale_, h = height_ / scale_;
    // Orientations 2 and 3 swap the sides: 200 x 100 pixels at scale 2 measure 100 x 50, or 50 x
    // 100 when turned.
    return orientation_ == 2 || orientation_ == 3 ? Size(h, w) : Size(w, h);
}

// Marks a copy and leaves this bitmap as it is; an orientation outside 0 to 3 becomes 0. The
// pixels are not turned: pixel() and both encoders work in stored order and take no account of the
// mark.
std::shared_ptr<Bitmap> Bitmap::withOrientation(int orientation) const {
    std::shared_ptr<Bitmap> copy(new Bitmap(*this));
    copy->orientation_ = orientation >= 0 && orientation <= 3 ? orientation : 0;
    return copy;
}

uint32_t Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = rgba_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    // Red is in the top byte and alpha in the lowest, so opaque red is 0xFF0000FF. A point outside
    // gives 0, the same as a fully transparent black pixel.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

std::string Bitmap::encodeJPEG(int quality) const {
    if (quality < 1) quality = 1;
    if (quality > 100) quality = 100;
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.pub);
    failure.pub.error_exit = jpegFailureExit;
    failure.pub.output_message = jpegQuietMessage;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // Created before setjmp because a longjmp must not skip the destructor of a local like this
    // one.
    std::vector<uint8_t> row(static_cast<size_t>(width_) * 3);
    // libjpeg errors from the calls below land here and yield an empty string. info starts zeroed,
    // so destroying it works even if creating it failed.
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::string();
    }
    jpeg_create_compress(&info);
    // libjpeg allocates this buffer with malloc, hence the std::free calls.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = static_cast<JDIMENSION>(width_);
    info.image_height = static_cast<JDIMENSION>(height_);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        // JPEG has no alpha: transparent pixels go over white.
        const uint8_t* src = rgba_.data() + static_cast<size_t>(info.next_scanline) * width_ * 4;
        for (int x = 0; x < width_; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = static_cast<uint8_t>((src[x * 4 + c] * src[x * 4 + 3] + 255 * (255 - src[x * 4 + 3]) + 127) / 255);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out the remaining data and settles buffer and length, so it must come
    // before they are read.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), length);
    std::free(buffer);
    return out;
}

std::string Bitmap::encodePNG() const {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return out;
    png_infop info = png_create_info_struct(png);
    // libpng errors jump back here; the partly filled string is dropped and an empty one returned.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return std::string();
    }
    png_set_write_fn(png, &out, pngAppend, pngFlushNothing);
    // PNG stores straight alpha, as rgba_ does, so the rows go out unconverted.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height_; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba_.data() + static_cast<size_t>(y) * width_ * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool Bitmap::writeToFile(const std::string& path, int jpegQuality) const {
    // Just these two spellings select PNG; other names get JPEG, and jpegQuality matters for that
    // case alone.
    const bool png = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".png") == 0 ||
                                          path.compare(path.size() - 4, 4, ".PNG") == 0);
    const std::string bytes = png ? encodePNG() : encodeJPEG(jpegQuality);
    if (bytes.empty()) return false;
    // The mode given to open() applies when the file is created; the fchmod below sets owner-only
    // access on one that already existed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        stage::log("VADedAdedivuz: cannot write an image file");
        return false;
    }
    ::fchmod(fd, 0600);
    size_t done = 0;
    // write() may take fewer bytes than asked, so the loop continues from where it stopped. An
    // error ends it, leaving a partial file and a false result.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == bytes.size();
}

}  // namespace stage::account
