// Three machines review one PDF together on a team server through
// `pdf-viewer-room apply`: two stay connected, the third works offline and
// reconnects later, and the server is killed and restarted mid-run. All end
// with the same `dump`; deleted pages stay deleted and no comment loses its
// note. PV_SOAK=1 runs the long form: 1,000 actions per machine, 20 times.

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "document/action_codec.h"
#include "platform/store/postgres_backend.h"
#include "tests/store/pg_server.h"
#include "tests/store/store_test_support.h"

namespace {

namespace doc = pdf_viewer::document;

// Actions per apply command; the long run uses 1000 divided by this as its round count, so each
// connected machine sends 1,000 actions.
constexpr int kActionsPerRun = 50;
// Pages in the first import; their ids run from import-s-0 to import-s-11.
constexpr int kSeedPages = 12;
const char* const kPdf = "/docs/team.pdf";

// The imported file every page of the test comes from (its content is never read).
doc::ImportedPage imported(std::uint64_t page) {
    // Every page carries the same 64-character string of 'a' and the same sizes; only the page
    // number differs.
    return doc::ImportedPage{std::string(64, 'a'), "pdf", page, 612000, 792000};
}

std::string seeded_id(int i) { return "import-s-" + std::to_string(i); }

// One simulated client with its own data home, its own room URL and counters that number the ids
// it makes, so a machine never repeats one of its ids.
struct Machine {
    Machine(std::string tag_, std::string url_) : tag(std::move(tag_)), url(std::move(url_)) {}
    std::string tag;  // "a", "b", "c"
    std::string url;
    store_test::TempDir home;
    int annotations = 0, notes = 0, pages = 0, signatures = 0, replies = 0;
    std::vector<std::string> own_pages;  // pages this machine imported and has not deleted
};

// Wraps text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and passes through sh as one word.
std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Each machine gets its own XDG_DATA_HOME, so whatever the tool keeps under the data home stays
// separate per machine; all of them share workspace id ws.
std::string tool_command(const Machine& m, const std::string& args) {
    return "XDG_DATA_HOME=" + shell_quote(m.home.path().string()) + " KESA_WORKSPACE_ID=ws " + PV_ROOM_TOOL +
           " --room " + shell_quote(m.url) + " " + args;
}

// Produces encoded random actions from one seeded mt19937, so the same seed with the same call
// order yields the same action sequence.
class ActionMaker {
public:
    explicit ActionMaker(unsigned seed) : m_random(seed) {}

    std::string next(Machine& m, const std::vector<Machine*>& all, std::set<std::string>& deleted) {
        // roll lies in 0..99 and picks the action kind by band: below 10 import, 10–15 delete
        // page, 16–23 move, 24–27 duplicate, 28–43 highlight, 44–49 recolour, 50–53 delete
        // annotation, 54–67 note, 68–77 reply, 78–82 resolve, 83–85 edit body, 86–89 delete
        // comment, 90–95 sign, 96–99 delete signature.
        const int roll = pick(100);
        // Drawn on every call; only import and move use it, as anchor and as the page moved.
        const std::string page_id = any_page(all);
        if (roll < 10) {
            const std::string id = "page-" + m.tag + "-" + std::to_string(m.pages++);
            m.own_pages.push_back(id);
            const std::uint64_t source = 1 + static_cast<std::uint64_t>(pick(5));
            return text(doc::ImportPages{page_id, {doc::PagePlanEntry{id, source, imported(source)}}});
        }
        if (roll < 16) {
            // Only pages this machine knows exist: a seeded page or its own.
            std::string id = seeded_id(pick(kSeedPages));
            if (!m.own_pages.empty() && pick(2) == 0) {
                const auto at = static_cast<std::size_t>(pick(static_cast<int>(m.own_pages.size())));
                id = m.own_pages[at];
                // A page this machine deletes leaves own_pages, so the machine does not pick it
                // again. Every deleted id goes into deleted, and the final check requires each of
                // them to be absent from the plan.
                m.own_pages.erase(m.own_pages.begin() + static_cast<std::ptrdiff_t>(at));
            }
            deleted.insert(id);
            return text(doc::DeletePagePlan{id});
        }
        // Three moves in four name a target page, since pick(4) is nonzero three times in four;
        // otherwise the target is empty.
        if (roll < 24) return text(doc::MovePagePlan{page_id, pick(4) ? std::optional(any_page(all)) : std::nullopt});
        if (roll < 28) {
            const int seed = pick(kSeedPages);
            // Source is the seed index plus one, which matches the page number that the seeded
            // import gave that page.
            const auto source = static_cast<std::uint64_t>(seed + 1);
            return text(doc::DuplicatePagePlan{seeded_id(seed), "page-" + m.tag + "-" + std::to_string(m.pages++), source,
                                               imported(source)});
        }
        if (roll < 44)
            return text(doc::AddAnnotation{"h-" + m.tag + "-" + std::to_string(m.annotations++), page(),
                                           doc::HighlightGeom{10.0 * pick(40), 8.0 * pick(60), 50, 12}, color(), m.tag});
        if (roll < 50) return text(doc::SetAnnotationColor{any(all, 'h'), color()});
        if (roll < 54) return text(doc::DeleteAnnotation{pick(2) ? any(all, 'h') : any(all, 'n')});
        if (roll < 68) {
            const std::string n = std::to_string(m.notes++);
            return text(doc::CreateNote{"n-" + m.tag + "-" + n, "c-" + m.tag + "-" + n, page(), 20.0 * pick(20),
                                        30.0 * pick(20), color(), m.tag, pick(1000), "note " + n});
        }
        if (roll < 78)
            return text(doc::AddReply{any(all, 'c'), "r-" + m.tag + "-" + std::to_string(m.replies++), m.tag, "reply"});
        if (roll < 83) return text(doc::SetCommentResolved{any(all, 'c'), pick(2) == 0});
        if (roll < 86) return text(doc::SetCommentBody{any(all, 'c'), "edited by " + m.tag});
        if (roll < 90) return text(doc::DeleteComment{any(all, 'c')});
        if (roll < 96)
            return text(doc::AddSignature{"s-" + m.tag + "-" + std::to_string(m.signatures++), page(), 40, 500, 180, 60,
                                          m.tag, "2026-12-12", std::nullopt});
        return text(doc::DeleteSignature{any(all, 's')});
    }

private:
    int pick(int below) { return static_cast<int>(m_random() % static_cast<unsigned>(below)); }
    std::uint64_t page() { return 1 + static_cast<std::uint64_t>(pick(8)); }
    std::string color() {
        static const char* const kColors[] = {"yellow", "green", "pink", "blue", "purple"};
        return kColors[pick(5)];
    }
    static std::string text(const doc::PdfViewerAction& action) { return doc::encode_action_text(action); }
    // An id some machine made (or may make soon), so actions race on each other's items.
    std::string any(const std::vector<Machine*>& all, char kind) {
        const Machine& m = *all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
        const int made = kind == 'h' ? m.annotations : kind == 's' ? m.signatures : m.notes;
        const std::string prefix = kind == 'c' ? "c-" : kind == 'n' ? "n-" : kind == 'h' ? "h-" : "s-";
        return prefix + m.tag + "-" + std::to_string(pick(made + 2));
    }
    // Half the time a seeded page, otherwise a page id from a random machine up to one past its
    // count, which may name a page that was never made.
    std::string any_page(const std::vector<Machine*>& all) {
        if (pick(2) == 0) return seeded_id(pick(kSeedPages));
        const Machine& m = *all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
        return "page-" + m.tag + "-" + std::to_string(pick(m.pages + 1));
    }
    std::mt19937 m_random;
};

// Joins count actions into one apply command; its output is discarded, so only the exit status is
// checked.
std::string apply_command(Machine& m, ActionMaker& maker, const std::vector<Machine*>& all,
                          std::set<std::string>& deleted, int count) {
    std::string args = "apply " + std::string(kPdf);
    for (int i = 0; i < count; ++i) args += " " + shell_quote(maker.next(m, all, deleted));
    return tool_command(m, args) + " >/dev/null 2>&1";
}

// Standard error is dropped and the exit status is not read, so callers judge the run by its text
// alone.
std::string dump_of(const Machine& m) {
    std::string out;
    FILE* pipe = ::popen((tool_command(m, "dump " + std::string(kPdf)) + " 2>/dev/null").c_str(), "r");
    char buffer[65536];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

void run_session(unsigned seed, int rounds) {
    PV_REQUIRE_PG(server);
    ASSERT_TRUE(persist::PostgresBackend::open(server->url("postgres"), "ws"));
    // Three login roles, one per machine, each added as a member of room ws.
    ASSERT_TRUE(server->sql("CREATE ROLE ana LOGIN IN ROLE pdf_viewer_member; CREATE ROLE bo LOGIN IN ROLE pdf_viewer_member; "
                            "CREATE ROLE cy LOGIN IN ROLE pdf_viewer_member; INSERT INTO pdf_viewer.members (room, member) "
                            "VALUES ('ws', 'ana'), ('ws', 'bo'), ('ws', 'cy');"));
    // The third machine reaches the server only through this relay, so taking the relay down cuts
    // off that machine alone.
    store_test::TcpRelay relay(server->port());
    relay.up();
    Machine a("a", server->url("ana")), b("b", server->url("bo"));
    Machine c("c", "postgresql://cy@127.0.0.1:" + std::to_string(relay.port()) + "/rooms");
    const std::vector<Machine*> all{&a, &b, &c};
    ActionMaker maker(seed);
    std::set<std::string> deleted;

    // The first machine lays out the plan; everyone starts from it.
    std::vector<doc::PagePlanEntry> seeded;
    for (int i = 0; i < kSeedPages; ++i) {
        const auto source = static_cast<std::uint64_t>(i + 1);
        seeded.push_back({seeded_id(i), source, imported(source)});
    }
    // The first machine imports every seeded page with no anchor before any round starts.
    ASSERT_EQ(std::system((tool_command(a, "apply " + std::string(kPdf) + " " +
                                                shell_quote(doc::encode_action_text(doc::ImportPages{std::nullopt, seeded}))) +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    // Every machine must be able to dump the document before the rounds begin.
    for (Machine* m : all) ASSERT_FALSE(dump_of(*m).empty()) << m->tag;

    relay.down();  // the third machine works offline from here
    for (int round = 0; round < rounds; ++round) {
        // Halfway through, the server is killed before the round's applies and restarted after
        // them, so that round's applies must still exit 0 with no server.
        const bool kill_now = round == rounds / 2;
        if (kill_now) server->kill();
        const std::string both = apply_command(a, maker, all, deleted, kActionsPerRun) + " & first=$!; " +
                                 apply_command(b, maker, all, deleted, kActionsPerRun) + " && wait $first";
        ASSERT_EQ(std::system(both.c_str()), 0) << "round " << round;
        // On the last round the relay comes back before the third machine's apply, so its offline
        // work reaches the server.
        if (round == rounds - 1) relay.up();  // the offline machine reconnects for its last run
        ASSERT_EQ(std::system(apply_command(c, maker, all, deleted, kActionsPerRun).c_str()), 0) << "round " << round;
        if (kill_now) {
            ASSERT_TRUE(server->restart());
        }
    }

    const std::string first = dump_of(a);
    ASSERT_FALSE(first.empty());
    // Convergence: all three dumps must be identical, byte for byte.
    EXPECT_EQ(dump_of(b), first);
    EXPECT_EQ(dump_of(c), first);
    auto review = nlohmann::json::parse(first);
    std::set<std::string> planned, annotations;
    for (const auto& entry : review["page_plan"]) planned.insert(entry["id"].get<std::string>());
    for (const auto& annotation : review["annotations"]) annotations.insert(annotation["id"].get<std::string>());
    // No page id that any machine deleted may reappear in the page plan.
    for (const auto& id : deleted) {
        EXPECT_FALSE(planned.contains(id)) << "deleted page " << id << " came back";
    }
    // Every comment tied to an annotation must still find that annotation among those present.
    for (const auto& comment : review["comments"]) {
        if (comment["anno"].is_null()) continue;
        EXPECT_TRUE(annotations.contains(comment["anno"].get<std::string>()))
            << "comment " << comment["id"] << " lost its note";
    }
    EXPECT_GT(review["annotations"].size(), 0u);
}

TEST(TeamSoak, ThreeMachinesOneOfflineAndAServerCrashConverge) {
    // Any value of PV_SOAK, even an empty one, turns on the long run.
    const bool long_run = std::getenv("PV_SOAK") != nullptr;
    const int repetitions = long_run ? 20 : 1;
    const int rounds = long_run ? 1000 / kActionsPerRun : 4;
    for (int i = 0; i < repetitions; ++i) {
        SCOPED_TRACE("repetition " + std::to_string(i));
        // Each repetition uses a new seed, so repetitions play out different action sequences.
        run_session(1234u + static_cast<unsigned>(i), rounds);
        // A fatal failure or a skip ends the loop, so no more repetitions run after either.
        if (HasFatalFailure() || IsSkipped()) return;
    }
}

}  // namespace
