// A saved page looks like the window: the page of a saved review, rendered by
// poppler (pdftoppm), against the same page drawn as the window draws it at
// zoom 1 (the page picture with ui::draw_page_marks over it), both at twice
// 72 dpi: the window's picture through a scale of 2, as on a high-density
// screen. Both
// pictures are written to PV_SAVE_COMPARE_DIR when it is set, for people to
// look at.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>

#include "engine/pdfium_library.h"
#include "platform/store/sha256_hex.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"
#include "tests/ui/offscreen.h"
#include "ui/marks.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr double kScale = 2;                  // pixels per point in both pictures
constexpr int kWidth = 1224, kHeight = 1584;  // a Letter page at twice 72 dpi

struct Picture8 {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<int, 3> at(double x, double y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

std::optional<Picture8> read_png(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Picture8 picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
    return picture;
}

fs::path output_folder() {
    if (const char* dir = std::getenv("PV_SAVE_COMPARE_DIR")) return dir;
    auto folder = fs::temp_directory_path() / fmt::format("pv-save-compare-{}", ::getpid());
    fs::create_directories(folder);
    return folder;
}

// The page as the window shows it at zoom 1: its picture, then its marks.
Picture8 window_picture(const kesa_ui::RgbaImage& page, const SaveContent& review, const fs::path& png) {
    ui::testing::Offscreen out(kWidth, kHeight);
    out.scene().draw_image(page, {0, 0, double(kWidth), double(kHeight)}, kesa_ui::ImageFilter::Good);
    ui::PageMarks marks;
    for (const auto& a : review.annotations) marks.annotations.push_back(&a);
    for (const auto& s : review.signatures) marks.signatures.push_back(&s);
    out.scene().push_transform(kesa_ui::Transform{kScale, 0, 0, kScale, 0, 0});
    ui::draw_page_marks(out.scene(), out.text(), out.theme(), marks, {0, 0}, 1.0);
    out.scene().pop_transform();
    Picture8 picture{kWidth, kHeight, {}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto c = out.pixel(x, y);
            picture.rgb.insert(picture.rgb.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, png.c_str(), 0, picture.rgb.data(), 0, nullptr);
    return picture;
}

int difference(std::array<int, 3> a, std::array<int, 3> b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

TEST(SavedPage, ShowsEveryMarkWhereTheWindowDrawsIt) {
    if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
    if (!testing::have_tool("pdftoppm")) GTEST_SKIP() << "pdftoppm is missing";
    (void)persist::sha256_hex(std::string_view("init"));
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "Quarterly report"}};
    // Lines of page text run under the signatures' labels (their blocks span
    // about 516..541 and 636..661 down the page).
    const std::string under_labels(96, 'W');
    recipe.pages[0].lines = {{72, 700, 11, "Revenue rose in every region but the north."},
                             {60, 792 - 531, 11, under_labels},
                             {60, 792 - 651, 11, under_labels}};
    BlockingClient worker;
    auto opened = worker.open(testing::write_pdf("save-compare.pdf", recipe), 30s);
    ASSERT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
    const RasterDocId document = std::get<result::Opened>(*opened).document();

    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 0, kWidth}));
    auto rendered = worker.wait_for(
        [](const WorkerResult& r) { return std::holds_alternative<result::PagePicture>(r); }, 30s);
    ASSERT_TRUE(rendered);
    const auto& page = std::get<result::PagePicture>(*rendered).picture;
    ASSERT_EQ(page->width, std::uint32_t(kWidth));
    kesa_ui::RgbaImage page_image{page->width, page->height,
                                  std::make_shared<const std::vector<std::uint8_t>>(page->rgba)};

    const fs::path folder = output_folder();
    const SaveContent review = testing::full_review();
    SaveTicket ticket;
    auto saved = testing::save_and_wait(worker, document, folder / "saved.pdf", review, &ticket);
    ASSERT_TRUE(saved && std::holds_alternative<result::SavePrepared>(*saved));
    ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
    ASSERT_TRUE(worker.wait_for(
        [](const WorkerResult& r) { return std::holds_alternative<result::SavePublished>(r); }, 30s));
    auto ppm =
        testing::run_command(fmt::format("pdftoppm -r 144 -png -singlefile '{}' '{}'",
                                         (folder / "saved.pdf").string(), (folder / "saved-page").string()));
    ASSERT_EQ(ppm.status, 0) << ppm.text;
    auto from_file = read_png(folder / "saved-page.png");
    ASSERT_TRUE(from_file);
    ASSERT_EQ(from_file->width, kWidth);
    const Picture8 window = window_picture(page_image, review, folder / "window-page.png");

    // Points inside each mark's solid parts, in page units.
    struct Probe {
        const char* what;
        double x, y;
    };
    const std::vector<Probe> probes{
        {"highlight", 172, 102},
        {"ink curve through a midpoint", 100, 220},
        {"note marker", 332, 161},
        {"note fold", 350.5, 170.5},
        {"note line", 341, 162},
        {"drawn signature stroke", 110.52, 497.19},
        {"signature frame fill", 470, 533},
        {"signature baseline", 150, 514.72},
        {"signature frame edge", 72, 510},
    };
    for (const Probe& p : probes) {
        const auto w = window.at(p.x * kScale, p.y * kScale), f = from_file->at(p.x * kScale, p.y * kScale);
        EXPECT_LE(difference(w, f), 24) << p.what << ": window " << w[0] << "," << w[1] << "," << w[2]
                                        << " saved " << f[0] << "," << f[1] << "," << f[2];
    }
    // Beside each signer's name and date, inside their block, the page text
    // under it shows only faintly in both pictures.
    struct Beside {
        const char* what;
        double x0, y0, x1, y1;
    };
    for (const Beside& b : {Beside{"Zoë Álvarez", 180, 519, 245, 534}, Beside{"Μαρία Παπαδοπούλου", 420, 519, 472, 534},
                            Beside{"山田太郎", 180, 639, 245, 654}, Beside{"Ada Lovelace", 420, 639, 472, 654}}) {
        int dark_window = 0, dark_saved = 0;
        for (int y = int(b.y0 * kScale); y < int(b.y1 * kScale); ++y)
            for (int x = int(b.x0 * kScale); x < int(b.x1 * kScale); ++x) {
                const auto w = window.at(x, y), f = from_file->at(x, y);
                dark_window += std::min({w[0], w[1], w[2]}) < 190;
                dark_saved += std::min({f[0], f[1], f[2]}) < 190;
            }
        EXPECT_EQ(dark_window, 0) << b.what << "'s labels in the window";
        EXPECT_EQ(dark_saved, 0) << b.what << "'s labels in the saved page";
    }
    // Away from the probes, the two pictures differ in few pixels (glyph
    // edges, and the note texts only the saved page shows).
    std::size_t differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) differing += difference(window.at(x, y), from_file->at(x, y)) > 64;
    EXPECT_LT(differing, std::size_t(kWidth) * kHeight / 100) << "pictures in " << folder;
}

}  // namespace
}  // namespace pdf_viewer::engine
