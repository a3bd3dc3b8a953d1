/*
 * Builds the monkey's fixture PDFs from builder recipes and writes them into one folder, returning
 * their paths with the password each needs, plus notes for fixtures that could not be made. The
 * recipe helpers shape valid but awkward documents: mixed page sizes, rotations, crop boxes,
 * looping outlines and damaged pages. build_fixtures then derives broken files from the text
 * document's bytes and encrypted copies of text.pdf, so text.pdf must be written before the
 * encryption loop reads it.
 */
#include "tests/monkey/fixtures.h"

#include <fstream>

#include <fmt/format.h>

#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::monkey {
namespace {

using engine::testing::BuilderBookmark;
using engine::testing::BuilderPage;
using engine::testing::PdfRecipe;
using engine::testing::TextLine;

// With one bookmark every 7 pages for 20 chapters, the last bookmark targets page index 133,
// inside these 150 pages.
constexpr int kManyPages = 150;

PdfRecipe text_recipe() {
    PdfRecipe recipe;
    recipe.title = "Lighthouse log";
    recipe.pages.assign(3, BuilderPage{});
    for (int p = 0; p < 3; ++p) {
        // Twelve lines per page, 16 points apart from y 700 down to y 524.
        for (int l = 0; l < 12; ++l)
            recipe.pages[p].lines.push_back(
                TextLine{72, 700.0 - 16 * l, 12, fmt::format("Page {} line {}: the keeper climbed the iron stair.", p + 1, l + 1)});
    }
    recipe.bookmarks = {{"Start", 0}, {"Middle", 1}, {"End", 2}};
    return recipe;
}

PdfRecipe many_pages_recipe() {
    PdfRecipe recipe;
    recipe.pages.clear();
    for (int p = 0; p < kManyPages; ++p) {
        // Mixed sizes: Letter, A4 and a wide slide, so pages of a column differ.
        const char* box = p % 3 == 0 ? "0 0 612 792" : p % 3 == 1 ? "0 0 595 842" : "0 0 960 540";
        recipe.pages.emplace_back(box, 0, fmt::format("Page {} of many", p + 1));
    }
    for (int b = 0; b < 20; ++b) recipe.bookmarks.push_back({fmt::format("Chapter {}", b + 1), b * 7});
    return recipe;
}

PdfRecipe rotated_recipe() {
    PdfRecipe recipe;
    // The fourth page has no rotation of its own, so it takes this inherited value.
    recipe.inherited_rotate = 90;
    recipe.pages = {BuilderPage{"0 0 612 792", 90, "Turned a quarter"},
                    BuilderPage{"0 0 612 792", 180, "Upside down"},
                    BuilderPage{"0 0 612 792", 270, "Turned back"},
                    BuilderPage{"0 0 612 792", std::nullopt, "Inherits the tree's turn"},
                    BuilderPage{"-100 -100 500 300", 0, "Box off the origin"}};
    recipe.pages[1].crop_box = "50 50 400 600";
    recipe.pages[2].unbalanced_prefix = "0.5 0 0 0.5 0 0 cm";
    recipe.outline_loop = engine::testing::OutlineLoop::LastLinksToFirst;
    // The bookmark with page -1 has no target page.
    recipe.bookmarks = {{"One", 0}, {"Two", 1}, {"Nowhere", -1}};
    return recipe;
}

PdfRecipe damaged_pages_recipe() {
    PdfRecipe recipe;
    // The damaged pages start as default pages and are then marked, between two readable ones.
    recipe.pages = {BuilderPage{"0 0 612 792", 0, "Readable first page"}, BuilderPage{}, BuilderPage{},
                    BuilderPage{"0 0 612 792", 0, "Readable last page"}};
    recipe.pages[1].damaged = true;
    recipe.pages[2].damaged = true;
    recipe.outline_loop = engine::testing::OutlineLoop::FirstIsOwnChild;
    recipe.bookmarks = {{"Loop", 0}};
    return recipe;
}

std::filesystem::path write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

}  // namespace

FixtureSet build_fixtures(const std::filesystem::path& folder) {
    FixtureSet set;
    auto add = [&](const std::string& name, const std::string& bytes) {
        set.files.push_back({write_file(folder / name, bytes), std::nullopt});
        return set.files.back().path;
    };
    const auto text = add("text.pdf", engine::testing::build_pdf(text_recipe()));
    add("many-pages.pdf", engine::testing::build_pdf(many_pages_recipe()));
    add("rotated.pdf", engine::testing::build_pdf(rotated_recipe()));
    add("damaged-pages.pdf", engine::testing::build_pdf(damaged_pages_recipe()));
    // The text document is built a second time here so the broken variants below derive from an
    // unmodified copy of its bytes.
    const std::string whole = engine::testing::build_pdf(text_recipe());
    // Keeps only the first half of the bytes.
    add("truncated.pdf", whole.substr(0, whole.size() / 2));
    std::string scrambled = whole;
    // From a third of the way in, every seventh byte is overwritten, so the start of the file
    // stays intact and the rest is corrupted at regular spacing.
    for (std::size_t i = scrambled.size() / 3; i < scrambled.size(); i += 7) scrambled[i] = '\x9c';
    add("scrambled.pdf", scrambled);
    add("empty.pdf", "");
    add("not-a-pdf.pdf", "GIF89a this is a picture, not a document");
    // Written and then deleted, so the set lists a path with no file behind it.
    add("missing.pdf", "");
    std::filesystem::remove(folder / "missing.pdf");

    using engine::testing::Cipher;
    struct Encrypted {
        const char* name;
        Cipher cipher;
        std::string password;
    };
    // The owner-only file has an empty user password, so its entry below carries no password.
    const Encrypted encrypted[] = {{"encrypted-aes256.pdf", Cipher::Aes_256, std::string(kFixturePassword)},
                                   {"encrypted-rc4.pdf", Cipher::Rc4_40, "sesame"},
                                   {"encrypted-owner-only.pdf", Cipher::Aes_128, ""}};
    for (const Encrypted& e : encrypted) {
        // Each encrypted copy is made from text.pdf, written above.
        auto made = engine::testing::encrypt_pdf(text, e.name, e.cipher, e.password);
        if (!made) {
            set.notes.push_back(fmt::format("{} left out: {}", e.name, made.error().message));
            continue;
        }
        const auto target = folder / e.name;
        // The encryptor may write elsewhere; the result is moved to the expected name in the
        // folder.
        if (*made != target) std::filesystem::rename(*made, target);
        set.files.push_back({target, e.password.empty() ? std::nullopt : std::optional<std::string>(e.password)});
    }
    return set;
}

}  // namespace pdf_viewer::monkey
