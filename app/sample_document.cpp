/*
 * Builds the built-in sample entirely in memory from constants. Small helpers wrap
 * ContentBlock::text_block with one block kind each, and six page functions list each page's
 * blocks from top to bottom. sample_outline and sample_demo_review describe the outline and the
 * review placed on the first page. build_sample_document puts these together, and the order of its
 * page list sets the page numbers. Several values depend on one another across these functions:
 * the outline's page numbers follow that list, and the demo rectangles assume the title page's
 * layout.
 */
#include "app/sample_document.h"

#include <utility>

namespace pdf_viewer::app {
namespace {

using engine::BlockKind;
using engine::ContentBlock;
using engine::DisplayPage;

// The file name shown for the sample. The title below is also the title line of the first page and
// the display title, and the company name is both the metadata author and the display byline.
constexpr std::string_view kFileName = "Kesa Technical Overview.pdf";
constexpr std::string_view kTitle = "Kesa Technical Overview";
constexpr std::string_view kCompany = "Northwick Signal Works";
// Copied into SampleDocument::signer.
constexpr std::string_view kSigner = "Maren Aldous";

// Each helper fixes one BlockKind, so the page lists read as a sequence of styled lines; the text
// is moved into the block.
ContentBlock title(std::string text) {
    return ContentBlock::text_block(BlockKind::Title, std::move(text));
}
ContentBlock heading(std::string text) {
    return ContentBlock::text_block(BlockKind::Heading, std::move(text));
}
ContentBlock subheading(std::string text) {
    return ContentBlock::text_block(BlockKind::Subheading, std::move(text));
}
ContentBlock body(std::string text) {
    return ContentBlock::text_block(BlockKind::Body, std::move(text));
}
ContentBlock caption(std::string text) {
    return ContentBlock::text_block(BlockKind::Caption, std::move(text));
}
ContentBlock accent(std::string text) {
    return ContentBlock::text_block(BlockKind::AccentLine, std::move(text));
}
// A vertical gap measured in points, built with ContentBlock::spacer.
ContentBlock space(double points) {
    return ContentBlock::spacer(points);
}

// Every page gets engine::kDefaultPageSize, the same size build_sample_document sets as the
// document default, so page space is the same on every page.
DisplayPage page(std::vector<ContentBlock> blocks) {
    return DisplayPage{engine::kDefaultPageSize, std::move(blocks)};
}

// The title page: the first lines of the abstract sit where the demo
// highlights are, and the lower third stays free for the demo signature.
DisplayPage title_page() {
    // Block order and spacer heights decide where each line lands. Adding or resizing anything
    // above the abstract moves its first lines away from the demo highlight rectangles. The keeper
    // paragraph holds the sentence containing kSelectionPhrase, which the selection-hud scene
    // looks for in page 1's text; rewording it leaves that scene with nothing selected.
    return page({
        space(40),
        accent("Architecture specification"),
        title(std::string(kTitle)),
        caption("Revision 7 · " + std::string(kCompany) + " · June 2026"),
        space(40),
        ContentBlock::rule(),
        heading("Abstract"),
        body("Kesa keeps a chain of unattended coastal lights burning through the night. Every station runs "
             "a small controller that watches its lamp, its lens drive and its batteries, and reports to a "
             "shore office over whatever link the weather leaves open. This overview describes how the "
             "stations, the relay network and the shore office divide the work, what each of them promises "
             "the others, and how the chain behaves when a link, a lamp or a whole station fails."),
        body("The design borrows its habits from the old keepers. At dusk the keeper climbed the iron stair "
             "and set the great wick alight, then logged the hour, the wind and the state of the glass "
             "before going down to supper. Kesa does the same work in the same order: it lights on "
             "schedule, checks that the light is really shining, and writes down what it saw before it "
             "trusts anything else."),
        space(28),
        heading("Document scope"),
        body("This revision covers the station controller, the relay protocol, the shore office and the "
             "rules for maintenance visits. Hardware drawings, the radio licence conditions and the "
             "commissioning checklist are kept in separate documents; they are referred to here, not "
             "repeated."),
        space(18),
        accent("“A light that cannot say it is burning is treated as dark.”"),
    });
}

DisplayPage station_page() {
    // Page 2, matching the outline entries for section 1 and its two subsections. Like every page
    // here, it opens with a 40-point spacer above its first line.
    return page({
        space(40),
        heading("1 Station controller"),
        body("Every light station carries one controller, a sealed unit bolted to the lantern-room floor. "
             "It owns the lamps, the lens rotation motor, the fog signal and the battery bank, and it keeps "
             "running when every link to shore is down. Nothing the shore office sends can put a light out "
             "outside the published schedule: the controller refuses such a command and logs it."),
        space(14),
        subheading("1.1 Lamp supervision"),
        body("The controller drives two lamps, a service lamp and a standby, and watches each with a light "
             "sensor mounted behind the lens. When the sensor reads less than sixty percent of the rated "
             "output for three rotations in a row, the controller changes to the standby lamp, raises a "
             "lamp alarm and asks for a visit. A change of lamp is never silent: it is written to the "
             "station log before the standby is lit."),
        space(10),
        ContentBlock::figure(
            "Figure 1. The lantern room: service and standby lamps on the changer, the light "
            "sensor behind the lens, and the controller on the floor below.",
            150),
        space(16),
        subheading("1.2 Power and storage"),
        body(
            "Stations draw on solar panels and a battery bank sized for nine nights without sun. The "
            "controller measures the charge at dawn and at dusk and lowers the lamp to its reduced "
            "intensity when fewer than three nights of reserve remain. The log is kept in two copies on "
            "separate flash cards and survives a complete loss of power; after a restart the controller "
            "reads both copies, keeps the longer one and notes the restart as the first entry of the night."),
    });
}

DisplayPage relay_page() {
    // Page 3, section 2. It ends with an accent line after an 8-point spacer rather than with body
    // text.
    return page({
        space(40),
        heading("2 Relay network"),
        body("Stations report to the shore office through a chain of relays: neighbouring stations, buoys "
             "fitted with radios and, where there is coverage, a cellular link. A report is a short signed "
             "record that any relay may carry and none may alter. Relays keep what they hear for seven "
             "days, so a report that missed one night's window arrives with the next. No relay needs to "
             "know the whole chain: each passes records towards the shore by the route that answered "
             "last, and a relay that loses its own power simply drops out until it is heard again."),
        space(14),
        subheading("2.1 Record format"),
        body(
            "Each record carries the station number, a sequence number, the time by the station's clock, "
            "the readings since the previous record and a signature made with the station's key. Records "
            "are small enough to cross the weakest link in one burst, and a record that arrives twice is "
            "recognised by its sequence number and kept once. The signature covers every field, so a "
            "relay that garbles a record in transit produces one the shore office rejects rather than "
            "one it believes. Rejected records are counted per relay, which points crews at failing radios."),
        space(12),
        subheading("2.2 Delivery and ordering"),
        body("Records may arrive late, out of order or by more than one route. The shore office orders "
             "them by station and sequence number, never by the time of arrival, and fills the gaps as "
             "the missing records come in. A station that has not been heard from for two nights is "
             "marked silent on the chart until a record proves otherwise. Silence is not the same as "
             "darkness: most silent stations are lit and merely unheard, but the office cannot tell the "
             "two apart from the shore, and the rules treat them alike."),
        space(8),
        accent("Two silent nights bring a visit, never a guess."),
    });
}

DisplayPage shore_page() {
    // Page 4, section 3 and its two subsections, as listed in sample_outline.
    return page({
        space(40),
        heading("3 Shore office"),
        body("The shore office keeps the chart of every light in the chain, the station logs as they "
             "arrive and the plan of maintenance visits. It is the only place where schedules and lamp "
             "ratings are changed, and every change is signed by the officer who made it and checked by "
             "a second officer before it is sent. The office runs on two machines in different buildings "
             "that hold the same records; either can serve the chart alone, and when both are running "
             "they exchange what they have heard until their copies agree."),
        space(14),
        subheading("3.1 The chart"),
        body("The chart shows each station with its state: lit, reduced, silent or dark. The state is "
             "computed from the latest records alone, so two offices that hold the same records show the "
             "same chart. Officers may add notes to a station, but a note never changes its state. A "
             "station turns dark on the chart only when its own record says the light is out, or when "
             "a passing vessel reports it and a second report confirms it within the hour."),
        space(12),
        subheading("3.2 Schedules"),
        body("Lighting schedules follow civil twilight at each station's position and are published a "
             "season ahead. A station keeps the current and the next schedule, so a change can be sent "
             "weeks before it applies, and a station that misses the update still lights at the old "
             "times. Exceptions for fog, festivals and works in the harbour are sent as short "
             "amendments that name their first and last night, and expire by themselves when the "
             "last night has passed."),
    });
}

DisplayPage visits_page() {
    // Page 5, section 4. It closes with a body line, a 20-point gap and a rule below the text of
    // subsection 4.2.
    return page({
        space(40),
        heading("4 Maintenance visits"),
        body("A visit is planned when a lamp has been changed, when a battery bank falls below its reserve "
             "or when a station has been silent for two nights. The crew reads the station's log on "
             "arrival, compares it with the shore copy and leaves only when the two agree. Visits are "
             "grouped by stretch of coast so that one boat serves several stations in a day, and a "
             "station with an open lamp alarm always goes first."),
        space(14),
        subheading("4.1 Before the visit"),
        body("The shore office prepares a visit sheet with the station's last records, its open alarms "
             "and the parts most likely to be needed. The crew confirms the weather window and the "
             "landing with the harbour master, and tells the office when it sets out. If the weather "
             "closes in, the visit is moved rather than shortened: a station is never left half "
             "serviced with its alarms cleared."),
        space(12),
        subheading("4.2 Closing a visit"),
        body("On leaving, the crew lights the station by hand once, watches one full rotation from the "
             "landing and records the reading in the log. A visit is closed only when the next record "
             "from the station reaches the shore office and confirms the light."),
        space(6),
        body("Signed below to acknowledge review of this revision."),
        space(20),
        ContentBlock::rule(),
    });
}

DisplayPage appendix_page() {
    // Page 6, the appendix, ending with a caption line after a 28-point gap.
    return page({
        space(40),
        heading("Appendix A"),
        subheading("A.1 Station log record"),
        body("A log record holds the station number, the sequence number, the time, the lamp in service, "
             "the measured output as a percentage of the rating, the battery charge in nights of reserve, "
             "the rotation period in seconds and every alarm raised since the previous record."),
        space(14),
        subheading("A.2 Alarm codes"),
        body("L1 lamp changed to standby. L2 both lamps failed. B1 battery below three nights of reserve. "
             "R1 rotation period outside its tolerance. S1 station clock corrected by more than a minute. "
             "C1 controller restarted. Codes are never reused: a retired code stays in this list, marked "
             "as retired, so old logs can still be read."),
        space(28),
        caption("End of the Kesa Technical Overview, revision 7."),
    });
}

// Each entry is a title, a 1-based page and a depth: 0 for a numbered section or the appendix, 1
// for its subsections. The page numbers follow the order of the pages list in
// build_sample_document, so "2 Relay network" is page 3 because relay_page is third. Reordering
// that list means renumbering these entries.
std::vector<engine::OutlineEntry> sample_outline() {
    return {
        {"Abstract", 1, 0},
        {"1 Station controller", 2, 0},
        {"1.1 Lamp supervision", 2, 1},
        {"1.2 Power and storage", 2, 1},
        {"2 Relay network", 3, 0},
        {"2.1 Record format", 3, 1},
        {"2.2 Delivery and ordering", 3, 1},
        {"3 Shore office", 4, 0},
        {"3.1 The chart", 4, 1},
        {"3.2 Schedules", 4, 1},
        {"4 Maintenance visits", 5, 0},
        {"4.1 Before the visit", 5, 1},
        {"4.2 Closing a visit", 5, 1},
        {"Appendix A", 6, 0},
    };
}

// The first two lines of the abstract highlighted, a note beside the
// keeper's paragraph, and the signer's typed signature in the free lower
// part of the title page.
DemoReview sample_demo_review() {
    using document::AnnoColor;
    DemoReview demo;
    // Both highlights start at x 64 and are 14 points tall. The second begins at y 210, exactly
    // where the first ends (196 plus 14), so together they cover two adjacent lines: the first 420
    // points wide, the second 300.
    demo.highlights = {
        {DemoRect{64, 196, 420, 14}, AnnoColor::Yellow, "Ilse Marlow"},
        {DemoRect{64, 210, 300, 14}, AnnoColor::Green, "Tomas Reyes"},
    };
    // Only the first thread has a note position, at (506, 300), and only it carries replies, two
    // of them. The two threads after it have no note and no replies, so they are threads about the
    // page.
    demo.threads = {
        {"Ilse Marlow",
         "Does the controller log before it checks the light, or after? The order matters for audits.",
         {{"Tomas Reyes", "Before: section 1.1 has the lamp change written to the log first."},
          {"Ilse Marlow", "Thanks. I'll say so in the scope paragraph for revision 8."}},
         engine::Point{506, 300}},
        {"Tomas Reyes",
         "Could the abstract name the relay types? Readers meet them only in section 2.",
         {},
         std::nullopt},
        {"Priya Nair", "The pull quote reads well; let's keep it for the printed edition.", {}, std::nullopt},
    };
    // Written in the YYYY-MM-DD form the signature pad uses.
    demo.signature_date = "2026-06-30";
    // The signature box spans x 318 to 536 and y 612 to 686 in page space, inside the lower part
    // of the title page that title_page keeps free.
    demo.signature = DemoRect{318, 612, 218, 74};
    return demo;
}

}  // namespace

// Builds a fresh value on each call. Nothing is cached or read from disk, so the result depends
// only on the constants and functions above.
SampleDocument build_sample_document() {
    SampleDocument sample;
    sample.file_name = std::string(kFileName);
    sample.title = std::string(kTitle);
    sample.author = std::string(kCompany);
    sample.signer = std::string(kSigner);
    // The display's title and byline are copied from the metadata fields set just above, so the
    // two always agree.
    sample.display.title = sample.title;
    sample.display.byline = sample.author;
    sample.display.default_page_size = engine::kDefaultPageSize;
    // The order here fixes the page numbers. title_page is page 1, which the demo review and the
    // scenes address, and appendix_page is page 6.
    sample.display.pages = {title_page(), station_page(), relay_page(),
                            shore_page(), visits_page(),  appendix_page()};
    sample.outline = sample_outline();
    sample.demo = sample_demo_review();
    return sample;
}

}  // namespace pdf_viewer::app
