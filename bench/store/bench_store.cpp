// Team room figures on loopback PostgreSQL, printed as JSON lines:
// - change_visible: a change pushed by one room appears in another room's
//   document (its own connection, local copy and replicator, as another
//   process has), woken through its change descriptor; median and p99 of 100.
// - pull_10000: RecordSet::pull() merging 10,000 new changes that the
//   replicator has fetched into the local copy; also the fetch itself.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/store/open_room.h"
#include "platform/store/postgres_backend.h"
#include "tests/store/pg_server.h"
#include "tests/store/store_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Machine {
    store_test::TempDir home;
    persist::OpenedRoom open(const std::string& url) {
        store_test::ScopedEnv data("XDG_DATA_HOME", home.path().string());
        store_test::ScopedEnv room("KESA_ROOM_URL", url);
        return persist::open_room("org.example.viewer", "ws");
    }
};

// Waits on the room's change descriptor until `done`, as an idle window does.
template <class Done>
bool wait_woken(persist::RecordSet& records, Done&& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    pollfd wake{records.change_fd(), POLLIN, 0};
    while (Clock::now() < deadline) {
        if (::poll(&wake, 1, 50) == 1) records.take_room_change();
        (void)records.pull();  // cheap when nothing is new
        if (done()) return true;
    }
    return false;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

int run() {
    auto started = store_test::PgServer::start();
    if (!started) {
        std::fprintf(stderr, "bench_store: %s\n", started.error().message.c_str());
        return 1;
    }
    auto& server = **started;
    if (!persist::PostgresBackend::open(server.url("postgres"), "ws")) return 1;
    if (!server.sql("CREATE ROLE ana LOGIN IN ROLE pdf_viewer_member; CREATE ROLE bo LOGIN IN ROLE pdf_viewer_member; "
                    "INSERT INTO pdf_viewer.members (room, member) VALUES ('ws', 'ana'), ('ws', 'bo');"))
        return 1;
    Machine first, second;
    auto writer = first.open(server.url("ana"));
    auto reader = second.open(server.url("bo"));
    const auto doc = store_test::review_record("/docs/bench.pdf");
    if (!writer.records->switch_to(doc) || !reader.records->switch_to(doc)) return 1;

    std::vector<double> latencies;
    for (int i = 0; i < 100; ++i) {
        const std::string key = "k" + std::to_string(i);
        (void)writer.records->document().put(crdt::kRoot, key, std::int64_t{i});
        const auto pushed = Clock::now();
        writer.records->push();
        if (!wait_woken(*reader.records, [&] { return reader.records->document().get(crdt::kRoot, key).has_value(); },
                        10s))
            return 1;
        latencies.push_back(ms_since(pushed));
        std::this_thread::sleep_for(20ms);
    }
    std::printf("{\"figure\":\"change_visible\",\"median_ms\":%.1f,\"p99_ms\":%.1f,\"goal_median_ms\":100,"
                "\"goal_p99_ms\":500}\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99));

    constexpr int kChanges = 10000;
    auto local_rows = [&] {
        auto records = reader.backend->records();
        std::int64_t rows = 0;
        if (records)
            for (const auto& info : *records) rows += info.change_count;
        return rows;
    };
    (void)reader.records->pull();
    const std::int64_t expected = local_rows() + kChanges;
    const auto fetch_started = Clock::now();
    for (int i = 0; i < kChanges; ++i) {
        (void)writer.records->document().put(crdt::kRoot, "bulk", std::int64_t{i});
        writer.records->push();
    }
    (void)writer.autosave->flush();
    // The reader's replicator copies them into its local copy; the window's
    // pull() then merges them, which is the figure.
    const auto give_up = Clock::now() + 120s;
    while (local_rows() < expected) {
        if (Clock::now() > give_up) return 1;
        std::this_thread::sleep_for(100ms);
    }
    const double fetched_ms = ms_since(fetch_started);
    const auto pull_started = Clock::now();
    if (!reader.records->pull()) return 1;
    const double pull_ms = ms_since(pull_started);
    const auto* last = reader.records->document().get(crdt::kRoot, "bulk") ? &pull_ms : nullptr;
    std::printf("{\"figure\":\"pull_10000\",\"pull_ms\":%.1f,\"goal_ms\":200,\"written_and_fetched_ms\":%.1f,"
                "\"merged\":%s}\n",
                pull_ms, fetched_ms, last ? "true" : "false");
    return 0;
}

}  // namespace

int main() {
    spdlog::set_level(spdlog::level::warn);
    return run();
}
