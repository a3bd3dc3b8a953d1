/*
 * Drives one monkey run. It builds fixtures in a fresh temporary folder, opens the second writer
 * on the room file, then lets Run feed steps from the seeded InputSource to a headless window
 * until the event budget is spent or a stop is requested. Every drawn frame is timed, its view
 * state checked, and the window's record changes noted in its ledger. Closing a window first waits
 * for it to merge the second writer's edits, then reloads the room to confirm none of the window's
 * own changes were lost. A fault ends the run unless keep-going is set; then the window is
 * replaced, and any counted fault still fails the run.
 */
#include "tests/monkey/monkey_run.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "app/pdf_app.h"
#include "app/pdf_operation.h"
#include "app/sample_document.h"
#include "engine/blob_access.h"
#include "platform/store/open_room.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/monkey/collaborator.h"
#include "tests/monkey/crash_report.h"
#include "tests/monkey/fixtures.h"
#include "tests/monkey/frame_times.h"
#include "tests/monkey/input_source.h"
#include "tests/monkey/room_ledger.h"
#include "tests/monkey/view_bounds.h"

namespace pdf_viewer::monkey {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kKeptSteps = 25;          // printed with a fault
constexpr milliseconds kFrameStep{16};          // the manual clock per settling frame
// Follow-up frames stop earlier once the window asks for nothing.
constexpr int kFollowUpFrames = 2;              // frames a gesture may ask for after it
// Only every third pointer move of a gesture gets its own frame, along with the last event.
constexpr std::size_t kMovesPerFrame = 3;       // pointer moves of a drag per frame
constexpr std::uint64_t kProgressEvery = 5000;  // events between progress lines
constexpr std::string_view kAuthor = "Monkey";

// A window on the room: the application behind a frame harness, with the
// room's writer kept until the harness has handed over its last changes.
struct Window {
    // Declared before the harness, so reverse-order destruction drops the harness first and this
    // writer after it has the harness's last changes. close_window resets them explicitly in the
    // same order.
    std::unique_ptr<persist::Autosave> autosave;
    std::optional<kesa_ui::FrameHarness> harness;
    app::PdfApp* app = nullptr;  // borrowed: owned by the harness, for opening documents only
    // Changes this window was seen to make, checked against the reloaded room when the window
    // closes.
    RoomLedger ledger;
};

struct Fault {
    std::string message;
};

class Run {
public:
    // m_input is sized from m_fixtures, which is declared and therefore initialised before it.
    // Reordering these members would size it from a fixture set not yet built.
    Run(const RunOptions& options, std::filesystem::path folder, FixtureSet fixtures, Collaborator collaborator)
        : m_options(options),
          m_folder(std::move(folder)),
          m_room(m_folder / "room.sqlite"),
          m_fixtures(std::move(fixtures)),
          m_input(options.seed, m_fixtures.files.size()),
          m_collaborator(std::move(collaborator)) {}

    std::optional<Fault> run();
    void print_report(Clock::duration wall) const;
    void print_fault(const Fault& fault) const;

private:
    std::optional<Fault> open_window();
    std::optional<Fault> close_window();
    std::optional<Fault> take(const Step& step);
    enum class Draw { No, Yes };
    std::optional<Fault> deliver(const kesa_ui::Event& event, Draw draw);
    std::optional<Fault> frame();
    std::optional<Fault> follow_up();
    std::optional<Fault> settle();
    std::optional<Fault> check_converged();
    std::optional<Fault> check_view();
    std::optional<Fault> open_fixture(std::size_t index, bool with_password);
    std::optional<Fault> collaborate();
    // Closes the window that met a fault (its changes still checked) and opens another.
    std::optional<Fault> recover();

    kesa_ui::FrameHarness& harness() { return *m_window->harness; }
    kesa_ui::Widget& root() { return harness().root(); }

    RunOptions m_options;
    std::filesystem::path m_folder;
    std::filesystem::path m_room;
    FixtureSet m_fixtures;
    InputSource m_input;
    Collaborator m_collaborator;
    std::unique_ptr<Window> m_window;
    // Kept across windows, so a reopened window takes the last size a resize set.
    std::uint32_t m_width = 1280, m_height = 800;

    std::uint64_t m_step = 0;
    // A rolling log of at most kKeptSteps step lines, printed with each fault.
    std::deque<std::string> m_last_steps;
    FrameTimes m_frames;
    std::uint64_t m_events = 0;
    std::uint64_t m_next_progress = kProgressEvery;
    Clock::time_point m_started = Clock::now();
    std::size_t m_faults = 0;
    std::size_t m_windows = 0, m_opens = 0, m_checked_changes = 0;
};

std::optional<Fault> Run::open_window() {
    auto room = persist::open_room_file(m_room, persist::CreateFile::Yes);
    if (!room) return Fault{"opening the room: " + room.error().message};
    auto window = std::make_unique<Window>();
    // The application sees one environment variable, answered with the monkey's author name; every
    // other name reads as unset.
    const app::EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
        if (name == "MORVA_APP_ID") return std::string(kAuthor);
        return std::nullopt;
    };
    auto app = std::make_unique<app::PdfApp>(env, engine::blob_access_from(room->blobs));
    window->app = app.get();
    window->autosave = std::move(room->autosave);
    // The manual clock moves only when the run advances it. The dark theme is chosen one time in
    // four.
    window->harness.emplace(kesa_ui::FrameHarness::new_with_theme(
        kesa_ui::State(kesa_ui::Clock::manual()), std::move(app), m_width, m_height,
        m_input.pick(4) == 0 ? kesa_ui::Theme::dark() : kesa_ui::Theme::light()));
    window->harness->with_records(std::move(room->records));
    m_window = std::move(window);
    ++m_windows;
    // Picking over count + 1 lets the last index show the sample. The password is offered three
    // times in four.
    return open_fixture(m_input.pick(m_fixtures.files.size() + 1), m_input.pick(4) != 0);
}

// Closing hands the last changes to the room; every change the window made
// must then be in the room as another process would read it.
std::optional<Fault> Run::close_window() {
    // Without a window there is nothing to hand over or check.
    if (!m_window) return std::nullopt;
    // One more frame lets the window pull pending room changes and record its own in the ledger
    // before the merge check.
    if (auto fault = frame()) return fault;
    if (auto fault = check_converged()) return fault;
    // Moved out first, because resetting the window destroys the ledger with it.
    RoomLedger ledger = std::move(m_window->ledger);
    m_window->harness.reset();
    m_window->autosave.reset();
    m_window.reset();
    std::string report;
    // The room file is read afresh; missing counts ledger entries absent from it, and report lists
    // them.
    auto missing = ledger.missing_after_reload(m_room, report);
    if (!missing) return Fault{"reading the room after the window closed: " + missing.error().message};
    if (*missing > 0) return Fault{"changes the window made are lost after a reload:\n" + report};
    m_checked_changes += ledger.change_count();
    return std::nullopt;
}

// The window has merged every change the second writer made to the record
// it shows, within the settle limit of frames: the two copies converge.
std::optional<Fault> Run::check_converged() {
    persist::RecordSet* records = harness().state().records();
    // A window with no record set, or no identified record, shows nothing the second writer could
    // have changed.
    if (!records || !records->identity()) return std::nullopt;
    const std::string record = records->identity()->value;
    const auto deadline = Clock::now() + m_options.settle_limit;
    std::size_t lacking = 0;
    // Each pass sleeps 5 ms and draws a frame so the window can pull the room. When the deadline
    // passes, lacking keeps the last count for the message.
    while ((lacking = m_collaborator.ledger().missing_from(record, records->document())) > 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
        if (auto fault = frame()) return fault;
    }
    if (lacking == 0) return std::nullopt;
    return Fault{fmt::format("the window never merged {} of the second writer's changes to record {}", lacking, record)};
}

// Fixture index == count shows the built-in sample instead.
std::optional<Fault> Run::open_fixture(std::size_t index, bool with_password) {
    ++m_opens;
    if (index >= m_fixtures.files.size()) {
        m_window->app->show_sample(app::build_sample_document());
    } else {
        const Fixture& fixture = m_fixtures.files[index];
        std::optional<base::Secret> password;
        // The password is sent only when requested and the fixture has one.
        if (with_password && fixture.password) password = base::Secret(*fixture.password);
        m_window->app->start_open(fixture.path.string(), std::move(password));
    }
    // settle keeps drawing until the window is neither busy nor asking for frames, so the open's
    // outcome is reached before the next step.
    return settle();
}

std::optional<Fault> Run::frame() {
    // Only render_frame is timed; ledger observation and the view check come after the
    // measurement.
    const auto start = Clock::now();
    harness().render_frame();
    const auto took = Clock::now() - start;
    m_frames.add(took);
    // Each frame is held to frame_limit, so one slow frame is enough for a fault.
    if (took > m_options.frame_limit)
        return Fault{fmt::format("a frame took {} ms",
                                 std::chrono::duration_cast<milliseconds>(took).count())};
    // Observing with the record currently shown lets the ledger follow switches the frame made.
    if (auto* records = harness().state().records()) m_window->ledger.observe(*records, root().annotation_record());
    return check_view();
}

std::optional<Fault> Run::check_view() {
    const auto state = root().view_state_json();
    if (!state) return Fault{"the window keeps no view state"};
    if (auto fault = view_state_fault(*state)) return Fault{*fault + " in " + *state};
    return std::nullopt;
}

std::optional<Fault> Run::deliver(const kesa_ui::Event& event, Draw draw) {
    ++m_events;
    root().handle_event(event, harness().state());
    // Before the frame, which may switch the shared document to another record.
    if (auto* records = harness().state().records()) m_window->ledger.observe(*records, root().annotation_record());
    // Between 0 and 39 ms of manual time pass after each event. The delay is drawn from the same
    // stream, so timing replays too.
    harness().state().clock().advance(milliseconds(m_input.pick(40)));
    // Coalesced events skip both the frame and its view check.
    return draw == Draw::Yes ? frame() : std::nullopt;
}

// The frames a window draws on its own after input: while it animates or asks to redraw.
std::optional<Fault> Run::follow_up() {
    // At most kFollowUpFrames frames, 16 ms of clock apart. Longer animations continue in later
    // steps' frames or in settle.
    for (int i = 0; i < kFollowUpFrames && (root().needs_frame() || root().needs_redraw()); ++i) {
        harness().state().clock().advance(kFrameStep);
        if (auto fault = frame()) return fault;
    }
    return std::nullopt;
}

// Frames until the window asks for none and has nothing in flight. The
// window's clock keeps pace with the wall clock here (at least a frame step
// a frame), so its timers (a toast's fade) run out within the limit however
// slow the frames are, as in a real window.
std::optional<Fault> Run::settle() {
    const auto deadline = Clock::now() + m_options.settle_limit;
    // The do-while draws at least one frame even if the deadline has already passed on entry.
    do {
        const auto start = Clock::now();
        if (auto fault = frame()) return fault;
        // Done only when all three are false. While the window is busy, a 2 ms wall sleep gives
        // pending work time.
        if (!root().busy() && !root().needs_frame() && !root().needs_redraw()) return std::nullopt;
        if (root().busy()) std::this_thread::sleep_for(milliseconds(2));
        // A frame taking 40 ms of wall time advances the clock 40 ms; a 3 ms frame advances it the
        // 16 ms floor.
        harness().state().clock().advance(
            std::max(kFrameStep, std::chrono::duration_cast<milliseconds>(Clock::now() - start)));
    } while (Clock::now() < deadline);
    return Fault{fmt::format("the window did not settle in {} s (busy {}, needs_frame {}, needs_redraw {}); view {}",
                             std::chrono::duration_cast<std::chrono::seconds>(m_options.settle_limit).count(),
                             root().busy(), root().needs_frame(), root().needs_redraw(),
                             root().view_state_json().value_or("none"))};
}

std::optional<Fault> Run::collaborate() {
    // With no record shown the second writer has nothing to follow, and the step changes nothing.
    const auto record = root().annotation_record();
    if (!record) return std::nullopt;
    // The collaborator draws its action from the same input stream, so its choices replay with the
    // seed.
    auto edited = m_collaborator.edit(*record, m_input);
    if (!edited) return Fault{"the second writer failed: " + edited.error().message};
    if (m_options.trace) fmt::print("         second writer: {}\n", *edited);
    return std::nullopt;
}

std::optional<Fault> Run::take(const Step& step) {
    if (const auto* gesture = std::get_if<Gesture>(&step)) {
        // As a host coalesces motion, a drag's moves share frames; every other event gets its own.
        for (std::size_t i = 0; i < gesture->events.size(); ++i) {
            const bool last = i + 1 == gesture->events.size();
            // With six drag moves, the events are move, press, moves at indexes 2 to 7, then
            // release. Indexes 0, 1, 3, 6 and the release at 8 draw; 2, 4, 5 and 7 do not.
            const bool coalesced = std::holds_alternative<kesa_ui::PointerMove>(gesture->events[i]) && !last &&
                                   i % kMovesPerFrame != 0;
            if (auto fault = deliver(gesture->events[i], coalesced ? Draw::No : Draw::Yes)) return fault;
        }
        return follow_up();
    }
    if (const auto* resize = std::get_if<ResizeWindow>(&step)) {
        m_width = resize->width;
        m_height = resize->height;
        harness().resize(m_width, m_height);
        ++m_events;
        if (auto fault = frame()) return fault;
        return follow_up();
    }
    // Each remaining kind of step counts as one event toward the budget; gestures count per
    // delivered event and resizes above.
    if (!std::holds_alternative<Gesture>(step) && !std::holds_alternative<ResizeWindow>(step)) ++m_events;
    if (const auto* operation = std::get_if<ScriptOperation>(&step)) {
        // A refused operation is an answer, not a fault; only what it does to the view counts.
        (void)root().apply_operation(app::kOperationType, operation->json);
        if (auto fault = frame()) return fault;
        return follow_up();
    }
    if (const auto* idle = std::get_if<Idle>(&step)) {
        // Each pass advances 16 ms and draws only when asked. An idle of 100 ms runs passes at 0,
        // 16 and so on up to 96, seven in all, then settles.
        for (std::uint32_t waited = 0; waited < idle->millis; waited += kFrameStep.count()) {
            harness().state().clock().advance(kFrameStep);
            if (root().needs_frame() || root().needs_redraw() || root().busy())
                if (auto fault = frame()) return fault;
        }
        return settle();
    }
    if (std::holds_alternative<CollaboratorEdit>(step)) {
        if (auto fault = collaborate()) return fault;
        // The window pulls the edit at its next frame, as the room watch wakes it.
        return frame();
    }
    if (const auto* open = std::get_if<OpenDocument>(&step)) return open_fixture(open->fixture, open->with_password);
    if (std::holds_alternative<ShowSample>(step)) return open_fixture(m_fixtures.files.size(), false);
    // Only CloseWindow reaches here: the window is closed, its changes are checked, and a new
    // window is opened.
    if (auto fault = close_window()) return fault;
    return open_window();
}

std::optional<Fault> Run::run() {
    if (auto fault = open_window()) return fault;
    // The budget is counted in events rather than steps, so a multi-event last step may overshoot
    // it. A stop request ends the loop between steps.
    for (m_step = 1; m_events < m_options.events && !stop_requested(); ++m_step) {
        const Step step = m_input.next(m_width, m_height);
        std::string line = fmt::format("{:>7} {}", m_step, describe(step));
        if (m_options.trace) fmt::print("{}\n", line);
        // Recorded before the step is taken, so a crash reports the step in progress.
        note_step_for_crash_report(line);
        m_last_steps.push_back(std::move(line));
        if (m_last_steps.size() > kKeptSteps) m_last_steps.pop_front();
        // Progress follows the event count, so a line appears once the count reaches each multiple
        // of 5000, at most one line per step.
        if (m_events >= m_next_progress) {
            m_next_progress += kProgressEvery;
            fmt::print("monkey: progress: {} events, {} steps, {} faults, frames p50 {:.2f} ms p99 {:.2f} ms, wall {:.0f} s\n",
                       m_events, m_step, m_faults, m_frames.quantile_ms(0.5), m_frames.quantile_ms(0.99),
                       std::chrono::duration<double>(Clock::now() - m_started).count());
            std::fflush(stdout);
        }
        if (auto fault = take(step)) {
            if (!m_options.keep_going) return fault;
            print_fault(*fault);
            ++m_faults;
            // A fresh window, so one stuck window does not repeat its fault at every step.
            if (auto again = recover()) return again;
        }
    }
    // The loop's increment ran once past the last step; a fault return skips this and leaves
    // m_step at the faulting step.
    --m_step;  // the last step taken
    if (stop_requested()) fmt::print("monkey: asked to stop after {} events; closing and checking as at the end\n", m_events);
    // The window closes before the second writer, whose own changes are then checked by reloading
    // the room.
    if (auto fault = close_window()) return fault;
    m_collaborator.close();
    std::string report;
    auto missing = m_collaborator.ledger().missing_after_reload(m_room, report);
    if (!missing) return Fault{"reading the room after the second writer closed: " + missing.error().message};
    if (*missing > 0) return Fault{"changes the second writer made are lost after a reload:\n" + report};
    m_checked_changes += m_collaborator.ledger().change_count();
    // Under keep-going, faults already printed still make the run fail.
    if (m_faults > 0) return Fault{fmt::format("{} faults, each printed where it happened", m_faults)};
    return std::nullopt;
}

std::optional<Fault> Run::recover() {
    // A fault while closing is printed and counted here, and the window is dropped anyway, so
    // open_window starts from no window.
    if (auto fault = close_window()) {
        print_fault(*fault);
        ++m_faults;
        m_window.reset();
    }
    return open_window();
}

void Run::print_fault(const Fault& fault) const {
    fmt::print("monkey: FAULT at step {}, event {} (seed {}): {}\n", m_step, m_events, m_options.seed, fault.message);
    fmt::print("monkey: the last steps:\n");
    for (const std::string& line : m_last_steps) fmt::print("{}\n", line);
    std::fflush(stdout);
}

void Run::print_report(Clock::duration wall) const {
    fmt::print("monkey: {} events in {} steps, {} windows, {} documents opened, {} second-writer edits\n",
               m_events, m_step, m_windows, m_opens, m_collaborator.edits());
    fmt::print("monkey: {} changes found in the room after reloads\n", m_checked_changes);
    fmt::print("monkey: {} frames, p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms; wall {:.1f} s\n", m_frames.count(),
               m_frames.quantile_ms(0.5), m_frames.quantile_ms(0.99), m_frames.max_ms(),
               std::chrono::duration<double>(wall).count());
}

}  // namespace

int run_monkey(const RunOptions& options) {
    const auto started = Clock::now();
    fmt::print("monkey: seed {}, {} events (replay: scripts/monkey {} {})\n", options.seed, options.events,
               options.events, options.seed);
    std::fflush(stdout);
    install_crash_report(options.seed, options.events);

    // One folder per process id under the temp directory; anything an earlier process with the
    // same id left there is removed first.
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("pv-monkey-{}", ::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    FixtureSet fixtures = build_fixtures(folder);
    for (const std::string& note : fixtures.notes) fmt::print("monkey: {}\n", note);
    // The second writer's connection is opened once and lives across every window of the run.
    auto collaborator = Collaborator::open(folder / "room.sqlite");
    if (!collaborator) {
        fmt::print("monkey: FAULT opening the room for the second writer: {}\n", collaborator.error().message);
        return 1;
    }

    std::optional<Fault> fault;
    {
        // Ending this scope destroys the Run, with its window and second writer, before the folder
        // is removed.
        Run run(options, folder, std::move(fixtures), std::move(*collaborator));
        fault = run.run();
        run.print_report(Clock::now() - started);
        if (fault) {
            run.print_fault(*fault);
            fmt::print("monkey: replay with scripts/monkey {} {}\n", options.events, options.seed);
        }
    }
    std::error_code ignored;
    // On a fault the folder stays so the room and fixtures can be inspected; removal errors are
    // ignored.
    if (!fault) std::filesystem::remove_all(folder, ignored);
    else fmt::print("monkey: the room and fixtures are kept in {}\n", folder.string());
    return fault ? 1 : 0;
}

}  // namespace pdf_viewer::monkey
