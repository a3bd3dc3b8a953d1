// The imported-image decoder: what it makes of PNG and JPEG files, of bad
// and hostile bytes, and what a small file that declares a huge image costs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "engine/image_decode.h"
#include "tests/engine/grey_png.h"
#include "tests/engine/image_fixtures.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/run_command.h"

namespace pdf_viewer::engine {
namespace {

using testing::JpegMode;

base::Result<Picture> decode(const std::string& bytes) {
    return decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string cut(std::string bytes, std::size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

std::string flipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    return bytes;
}

TEST(ImageDecode, GoodFilesComeOutAsOpaqueRgba) {
    struct Case {
        std::string name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"PNG", testing::grey_png(30, 20)},
        {"baseline JPEG", testing::grey_jpeg(30, 20)},
        {"progressive JPEG", testing::grey_jpeg(30, 20, JpegMode::Progressive)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = decode(c.bytes);
        ASSERT_TRUE(picture) << picture.error().message;
        EXPECT_EQ(picture->width, 30u);
        EXPECT_EQ(picture->height, 20u);
        ASSERT_EQ(picture->rgba.size(), 30u * 20u * 4u);
        for (std::size_t i = 0; i < picture->rgba.size(); i += 4) {
            for (std::size_t channel = 0; channel < 3; ++channel)
                ASSERT_NEAR(picture->rgba[i + channel], 0x80, 2) << "byte " << i + channel;
            ASSERT_EQ(picture->rgba[i + 3], 0xFF) << "byte " << i + 3;
        }
    }
}

TEST(ImageDecode, BadBytesAreErrorsOfTheirKind) {
    const std::string png = testing::grey_png(40, 40);
    const std::string jpeg = testing::grey_jpeg(40, 40);
    struct Case {
        std::string name;
        std::string bytes;
        base::ErrorKind kind;
    };
    const std::vector<Case> cases{
        {"empty file", "", base::ErrorKind::Unsupported},
        {"text", "hello, this is not an image\n", base::ErrorKind::Unsupported},
        {"a PDF", "%PDF-1.7\n%%EOF\n", base::ErrorKind::Unsupported},
        {"PNG signature only", cut(png, 8), base::ErrorKind::Corrupt},
        {"PNG cut in its header", cut(png, 20), base::ErrorKind::Corrupt},
        {"PNG cut in its pixels", cut(png, png.size() - 20), base::ErrorKind::Corrupt},
        {"PNG with a damaged header", flipped(png, 18), base::ErrorKind::Corrupt},
        {"PNG with damaged pixels", flipped(png, png.size() - 20), base::ErrorKind::Corrupt},
        {"JPEG start marker only", cut(jpeg, 3), base::ErrorKind::Corrupt},
        {"JPEG cut in its header", cut(jpeg, 100), base::ErrorKind::Corrupt},
        {"JPEG start marker then noise", std::string("\xFF\xD8\xFF") + std::string(200, '\x37'),
         base::ErrorKind::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = decode(c.bytes);
        ASSERT_FALSE(picture);
        EXPECT_EQ(picture.error().kind, c.kind) << picture.error().message;
        EXPECT_FALSE(picture.error().message.empty());
    }
}

// A cut JPEG shows what arrived, as other viewers do: the decoder fills the
// rest rather than failing.
TEST(ImageDecode, JpegCutInItsPixelsKeepsItsSize) {
    const std::string jpeg = testing::grey_jpeg(64, 64);
    const auto picture = decode(cut(jpeg, jpeg.size() - 40));
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(picture->width, 64u);
    EXPECT_EQ(picture->height, 64u);
}

// Both formats refuse an image over the pixel cap from its header, with one
// message, whatever the file's own size.
TEST(ImageDecode, OversizedImagesAreRefusedAlike) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const std::string over_60k = "the image is 60000 x 60000 pixels; images up to 100000000 pixels are accepted";
    const std::vector<Case> cases{
        {"progressive JPEG", testing::with_declared_size(testing::grey_jpeg(16, 16, JpegMode::Progressive), 60000, 60000),
         over_60k},
        {"baseline JPEG", testing::with_declared_size(testing::grey_jpeg(16, 16), 60000, 60000), over_60k},
        {"PNG", testing::png_with_declared_size(testing::grey_png(16, 16), 60000, 60000), over_60k},
        {"JPEG one pixel over", testing::with_declared_size(testing::grey_jpeg(16, 16), 10001, 10000),
         "the image is 10001 x 10000 pixels; images up to 100000000 pixels are accepted"},
        {"PNG one row over", testing::png_with_declared_size(testing::grey_png(16, 16), 10000, 10001),
         "the image is 10000 x 10001 pixels; images up to 100000000 pixels are accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1000u) << "the fixture is a small file";
        const auto picture = decode(c.bytes);
        ASSERT_FALSE(picture);
        EXPECT_EQ(picture.error().kind, base::ErrorKind::Refused);
        EXPECT_EQ(picture.error().message, c.message);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A 500-byte progressive JPEG declaring 60000 x 60000 pixels once made
// libjpeg allocate its whole coefficient buffer (gigabytes) before the size
// was checked. Measured in a process of its own: under 100 MB, or under
// 400 MB in a sanitizer build, whose shadow memory and allocator add their
// own (either is far from the gigabytes of the fault).
TEST(ImageDecode, HugeDeclaredJpegStaysSmallInMemory) {
    const long limit_kib = (kSanitized ? 400 : 100) * 1024;
    const std::string hostile = testing::with_declared_size(testing::grey_jpeg(16, 16, JpegMode::Progressive), 60000, 60000);
    const auto path = testing::write_temp_file("declares-60000x60000.jpg", hostile);
    const auto run = testing::run_command(std::string(PV_IMAGE_PROBE) + " " + path.string());
    ASSERT_EQ(run.status, 0) << run.text;
    std::istringstream words(run.text);
    std::string outcome;
    long peak_kib = 0;
    words >> outcome >> peak_kib;
    EXPECT_EQ(outcome, "refused") << run.text;
    EXPECT_GT(peak_kib, 0) << run.text;
    EXPECT_LT(peak_kib, limit_kib) << "peak resident memory in KiB";
}

}  // namespace
}  // namespace pdf_viewer::engine
