#include "engine/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace pdf_viewer::engine {

namespace {

bool is_png(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

bool is_jpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

base::Result<Picture> decode_png(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return base::fail(base::ErrorKind::Corrupt, "{}", image.message);
    if (static_cast<std::uint64_t>(image.width) * image.height > kMaxImagePixels) {
        png_image_free(&image);
        return base::fail(base::ErrorKind::Refused, "the image has more than {} pixels", kMaxImagePixels);
    }
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        std::string reason = image.message;
        png_image_free(&image);
        return base::fail(base::ErrorKind::Corrupt, "{}", reason);
    }
    return picture;
}

// libjpeg reports fatal errors through a callback that must not return; we
// jump back to the decoder with the message.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_jpeg_error(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void ignore_jpeg_message(j_common_ptr) {}

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool decode_jpeg_into(std::span<const std::uint8_t> bytes, Picture* picture, JpegError* error) {
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&error->manager);
    error->manager.error_exit = on_jpeg_error;
    error->manager.output_message = ignore_jpeg_message;
    if (setjmp(error->jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (static_cast<std::uint64_t>(info.output_width) * info.output_height > kMaxImagePixels) {
        std::snprintf(error->message, sizeof error->message, "the image has more than %llu pixels",
                      static_cast<unsigned long long>(kMaxImagePixels));
        jpeg_destroy_decompress(&info);
        return false;
    }
    picture->width = info.output_width;
    picture->height = info.output_height;
    picture->rgba.resize(static_cast<std::size_t>(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture->rgba.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

base::Result<Picture> decode_image(std::span<const std::uint8_t> bytes) {
    if (is_png(bytes)) return decode_png(bytes);
    if (is_jpeg(bytes)) {
        Picture picture;
        JpegError error{};
        if (!decode_jpeg_into(bytes, &picture, &error))
            return base::fail(base::ErrorKind::Corrupt, "{}", error.message);
        return picture;
    }
    return base::fail(base::ErrorKind::Unsupported, "not a PNG or JPEG image");
}

PageSize image_page_size(std::uint32_t width_px, std::uint32_t height_px) {
    constexpr double kPageWidth = 612;
    double w = width_px == 0 ? 1 : width_px;
    double h = height_px == 0 ? 1 : height_px;
    double height = h * kPageWidth / w;
    return {kPageWidth, std::min(std::max(height, 72.0), 3000.0)};
}

}  // namespace pdf_viewer::engine
