// bench_autosave: how soon a change pushed to a local room file is in the
// room, as another process reading the file sees it: a record set pushes a
// change every 2 ms for two seconds while a second connection to the file
// polls the change log. Prints one JSON line (median, 99th percentile and
// maximum in milliseconds); asserts nothing. The autosave writer's promise is
// 250 ms.
//
//   bench_autosave [--changes N]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/crdt/change_codec.h"
#include "platform/store/open_room.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/store_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * double(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    int changes = 1000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--changes") changes = std::max(10, std::atoi(argv[i + 1]));

    store_test::TempDir dir;
    const auto path = dir.path() / "room.sqlite";
    auto room = persist::open_room_file(path, persist::CreateFile::Yes);
    if (!room) {
        std::cerr << room.error().message << "\n";
        return 1;
    }
    const auto record = store_test::review_record("/docs/bench.pdf");
    if (!room->records->switch_to(record) || !room->autosave->flush()) return 1;
    auto reader = persist::SqliteBackend::open(path, persist::CreateFile::No);
    if (!reader) return 1;

    // Pushed changes by hash, with the moment of their push; filled by the writer thread.
    std::mutex mutex;
    std::map<crdt::ChangeHash, Clock::time_point> pushed;
    std::thread writer([&] {
        auto& records = *room->records;
        for (int i = 0; i < changes; ++i) {
            (void)records.document().put(crdt::kRoot, "k-" + std::to_string(i), std::int64_t{i});
            records.document().commit();
            const crdt::ChangeHash hash = records.document().history().back().hash;
            {
                std::lock_guard lock(mutex);
                pushed[hash] = Clock::now();
            }
            records.push();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    std::vector<double> latencies;
    persist::RowId last_row = 0;
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (latencies.size() < std::size_t(changes) && Clock::now() < give_up) {
        auto tail = (*reader)->read_log(record.id, last_row);
        if (!tail) break;
        const auto seen = Clock::now();
        last_row = tail->last_row;
        std::lock_guard lock(mutex);
        for (const persist::ChangeRow& row : tail->rows)
            if (auto it = pushed.find(crdt::hash_bytes(row.bytes)); it != pushed.end())
                latencies.push_back(std::chrono::duration<double, std::milli>(seen - it->second).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    std::cout << nlohmann::json{{"figure", "push_to_room"},
                                {"changes", changes},
                                {"seen", latencies.size()},
                                {"median_ms", quantile(latencies, 0.5)},
                                {"p99_ms", quantile(latencies, 0.99)},
                                {"max_ms", quantile(latencies, 1.0)},
                                {"goal_ms", 250}}
                     .dump()
              << std::endl;
    return 0;
}
