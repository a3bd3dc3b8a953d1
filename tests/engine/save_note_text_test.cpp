// Note texts in a saved PDF stay on the page: notes near the right edge and
// the foot, on an upright and on a turned page, read back by pdftotext with
// every word's box inside the page and every word of the note present.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/pdfium_library.h"
#include "platform/store/sha256_hex.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One word as `pdftotext -bbox` reports it: its text and its box from xMin/yMin to xMax/yMax.
struct Word {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct TextPage {
    std::vector<Word> words;
};

// Finds name="…" in the tag and parses the number after the quote; stod stops at the closing
// quote, so xMin="57.2" gives 57.2. A missing attribute gives -1, which then fails the test's
// lower-bound checks.
double attribute(const std::string& tag, const std::string& name) {
    const auto at = tag.find(name + "=\"");
    return at == std::string::npos ? -1 : std::stod(tag.substr(at + name.size() + 2));
}

// The pages and word boxes `pdftotext -bbox` writes.
std::vector<TextPage> word_boxes(const std::string& html) {
    std::vector<TextPage> pages;
    std::size_t at = 0;
    // Walks the text tag by tag; text between tags is read only as part of a word, and every other
    // tag, closing tags included, is passed over.
    while ((at = html.find('<', at)) != std::string::npos) {
        const std::size_t close = html.find('>', at);
        if (close == std::string::npos) break;
        const std::string tag = html.substr(at, close - at + 1);
        if (tag.starts_with("<page ")) {
            pages.emplace_back();
        } else if (tag.starts_with("<word ") && !pages.empty()) {
            const std::size_t end = html.find("</word>", close);
            // The word's text is whatever lies between the end of its opening tag and the next
            // </word>.
            pages.back().words.push_back({html.substr(close + 1, end - close - 1), attribute(tag, "xMin"),
                                          attribute(tag, "yMin"), attribute(tag, "xMax"), attribute(tag, "yMax")});
        }
        at = close + 1;
    }
    return pages;
}

// Splits on any whitespace, newlines included, so a note with two paragraphs still yields every
// one of its words.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

TEST(SavedNotes, TheirTextStaysInsideThePage) {
    if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
    if (!testing::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    (void)persist::sha256_hex(std::string_view("init"));
    testing::PdfRecipe recipe;
    // The second page is turned by 90 degrees, so its words are later checked against the turned
    // page's displayed size.
    recipe.pages = {{"0 0 612 792", 0, "Quarterly report"}, {"0 0 612 792", 90, "Appendix"}};
    BlockingClient worker;
    auto opened = worker.open(testing::write_pdf("save-note-edges.pdf", recipe), 30s);
    ASSERT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
    const RasterDocId document = std::get<result::Opened>(*opened).document();

    struct Note {
        std::uint64_t page;
        document::NoteGeom at;
        std::string body;
    };
    // Each note sits close to an edge of its page, and the third also holds a line break, so both
    // wrapping and paragraph splitting are exercised.
    const std::vector<Note> notes{
        {1, {578, 120}, "Check the totals against the north office figures before Friday"},
        {1, {100, 770}, "Reconcile every regional line with the ledger and initial each page of the appendix"},
        {1, {582, 768}, "Corner note\nsecond paragraph with several words"},
        {2, {760, 300}, "Turned page remark that runs towards the right edge of the sheet"},
    };
    SaveContent review;
    // The annotation and its comment share the id n0…n3, which ties each comment to its note; the
    // index also serves as the comment's creation time.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::string id = fmt::format("n{}", i);
        review.annotations.push_back(testing::mark(id, notes[i].page, notes[i].at));
        review.comments.push_back(testing::comment(id, notes[i].body, std::int64_t(i)));
    }
    const fs::path target = fs::temp_directory_path() / fmt::format("pv-save-notes-{}.pdf", ::getpid());
    SaveTicket ticket;
    auto saved = testing::save_and_wait(worker, document, target, review, &ticket);
    ASSERT_TRUE(saved && std::holds_alternative<result::SavePrepared>(*saved))
        << std::get<result::SaveFailed>(*saved).message;
    ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
    ASSERT_TRUE(worker.wait_for(
        [](const WorkerResult& r) { return std::holds_alternative<result::SavePublished>(r); }, 30s));

    auto html = testing::run_command("pdftotext -bbox -enc UTF-8 '" + target.string() + "' -");
    ASSERT_EQ(html.status, 0) << html.text;
    const auto pages = word_boxes(html.text);
    // One text page per source page, so the index p lines up with the notes' 1-based page numbers
    // as p + 1.
    ASSERT_EQ(pages.size(), 2u);
    // pdftotext places words on the page as displayed but names the size of
    // the unturned box.
    const std::array<std::pair<double, double>, 2> displayed{{{612, 792}, {792, 612}}};
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(fmt::format("page {}", p + 1));
        // Counts how often each word occurs on the page, so that repeated words can be checked
        // against their number of occurrences.
        std::map<std::string, int> found;
        for (const Word& w : pages[p].words) {
            ++found[w.text];
            EXPECT_GE(w.x0, 0) << w.text;
            EXPECT_GE(w.y0, 0) << w.text;
            // The right and lower edges are compared with the displayed size: 612 by 792 for page
            // 1, and 792 by 612 for the turned page 2.
            EXPECT_LE(w.x1, displayed[p].first) << w.text;
            EXPECT_LE(w.y1, displayed[p].second) << w.text;
        }
        for (const Note& note : notes) {
            if (note.page != p + 1) continue;
            // Each word of a note uses up one occurrence, so a word repeated within the note's
            // text must appear that many times; the post-decrement tests the count before it
            // drops.
            for (const std::string& word : words_of(note.body))
                EXPECT_GT(found[word]--, 0) << "\"" << word << "\" of \"" << note.body << "\"";
        }
    }
    // Only reached when every ASSERT held; an earlier failure leaves the saved file in the
    // temporary directory.
    fs::remove(target);
}

}  // namespace
}  // namespace pdf_viewer::engine
