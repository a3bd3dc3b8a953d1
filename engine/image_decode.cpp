#include "engine/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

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

bool too_many_pixels(std::uint64_t width, std::uint64_t height) { return width * height > kMaxImagePixels; }

// One message for both formats, written into `out` so the JPEG path can
// fill it between setjmp and longjmp.
void describe_oversized(char* out, std::size_t size, std::uint64_t width, std::uint64_t height) {
    std::snprintf(out, size, "the image is %llu x %llu pixels; images up to %llu pixels are accepted",
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  static_cast<unsigned long long>(kMaxImagePixels));
}

// How each call ended: the picture, or the kind and text of its failure.
struct DecodeFailure {
    base::ErrorKind kind = base::ErrorKind::Corrupt;
    char message[JMSG_LENGTH_MAX + 128] = {};
};

// --- PNG -------------------------------------------------------------------

struct PngSource {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

struct PngContext {
    PngSource source;
    DecodeFailure* failure;
};

void read_png_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    PngSource& source = context->source;
    if (length > source.bytes.size() - source.offset) png_error(png, "truncated PNG data");
    std::memcpy(out, source.bytes.data() + source.offset, length);
    source.offset += length;
}

void on_png_error(png_structp png, png_const_charp message) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->failure->message, sizeof context->failure->message, "%s", message);
    png_longjmp(png, 1);
}

void ignore_png_warning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors between setjmp and longjmp; no
// local changes after setjmp, so none is lost by the jump.
bool decode_png_into(std::span<const std::uint8_t> bytes, Picture* picture, DecodeFailure* failure) {
    PngContext context{{bytes, 0}, failure};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_png_error, ignore_png_warning);
    if (png == nullptr) {
        std::snprintf(failure->message, sizeof failure->message, "the PNG decoder could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // libpng refuses wider or taller headers itself, and no ancillary chunk
    // (text, colour profile) may take more than its own bound.
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxImagePixels), static_cast<png_uint_32>(kMaxImagePixels));
    png_set_chunk_malloc_max(png, kMaxImageChunkBytes);
    png_set_read_fn(png, &context, read_png_bytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (too_many_pixels(width, height)) {
        failure->kind = base::ErrorKind::Refused;
        describe_oversized(failure->message, sizeof failure->message, width, height);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Whatever the stored form, eight-bit RGBA comes out.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "unexpected PNG row layout");
    picture->width = width;
    picture->height = height;
    picture->rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, picture->rgba.data() + static_cast<std::size_t>(y) * width * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// --- JPEG ------------------------------------------------------------------

// libjpeg reports fatal errors through a callback that must not return; we
// jump back to the decoder with the message.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    DecodeFailure* failure;
};

void on_jpeg_error(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    std::snprintf(error->failure->message, sizeof error->failure->message, "%s", text);
    std::longjmp(error->jump, 1);
}

void ignore_jpeg_message(j_common_ptr) {}

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool decode_jpeg_into(std::span<const std::uint8_t> bytes, Picture* picture, DecodeFailure* failure) {
    jpeg_decompress_struct info{};
    JpegError error{};
    error.failure = failure;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = on_jpeg_error;
    error.manager.output_message = ignore_jpeg_message;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Anything libjpeg needs beyond this (a progressive image's coefficient
    // buffer above all) fails the decode instead of growing the process.
    info.mem->max_memory_to_use = kMaxJpegWorkBytes;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The declared size is checked before jpeg_start_decompress, which
    // allocates for the whole image.
    if (too_many_pixels(info.image_width, info.image_height)) {
        failure->kind = base::ErrorKind::Refused;
        describe_oversized(failure->message, sizeof failure->message, info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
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
    bool (*decode)(std::span<const std::uint8_t>, Picture*, DecodeFailure*) = nullptr;
    if (is_png(bytes)) decode = decode_png_into;
    else if (is_jpeg(bytes)) decode = decode_jpeg_into;
    else return base::fail(base::ErrorKind::Unsupported, "not a PNG or JPEG image");
    Picture picture;
    DecodeFailure failure;
    if (!decode(bytes, &picture, &failure)) return base::fail(failure.kind, "{}", failure.message);
    return picture;
}

PageSize image_page_size(std::uint32_t width_px, std::uint32_t height_px) {
    constexpr double kPageWidth = 612;
    double w = width_px == 0 ? 1 : width_px;
    double h = height_px == 0 ? 1 : height_px;
    double height = h * kPageWidth / w;
    return {kPageWidth, std::min(std::max(height, 72.0), 3000.0)};
}

}  // namespace pdf_viewer::engine
