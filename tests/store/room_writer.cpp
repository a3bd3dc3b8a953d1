// A writer process for the multi-process room tests. It opens the room named
// by KESA_ROOM_URL through open_room, as the application does, and writes
// one map key per change to the review record of /docs/shared.pdf.
//
//   pv_store_room_writer TAG COUNT TOTAL OUT PACE_US
//
// COUNT changes "TAG-i" = i, one push each, pulling every tenth change so
// the writers' histories interleave. COUNT 0 writes until killed and prints
// each i to stdout once it was pushed. Afterwards it flushes, pulls until the
// document has TOTAL keys (at most 30 s) and writes the JSON view and the
// heads to OUT.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/store/open_room.h"

namespace {

int run(const std::string& tag, long count, std::size_t total, const std::string& out, long pace_us) {
    auto room = persist::open_room("org.example.viewer", "test");
    if (auto reason = room.records->degraded_reason()) {
        std::fprintf(stderr, "%s\n", reason->c_str());
        return 1;
    }
    const std::string key = "file:" + record::normalise("/docs/shared.pdf");
    const record::RecordDescriptor doc{record::RecordId::derived("annotations", key), "annotation-set", key,
                                       record::RecordId::derived("file", key), "marks-up", {}};
    if (!room.records->switch_to(doc)) return 1;
    auto& records = *room.records;
    for (long i = 0; count == 0 || i < count; ++i) {
        if (!records.document().put(crdt::kRoot, tag + "-" + std::to_string(i), std::int64_t{i})) return 1;
        records.push();
        if (count == 0) {
            std::printf("%ld\n", i);
            std::fflush(stdout);
        }
        if (i % 10 == 9) (void)records.pull();
        if (pace_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(pace_us));
    }
    if (!room.autosave->flush()) return 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (records.document().keys(crdt::kRoot).size() < total && std::chrono::steady_clock::now() < deadline) {
        (void)records.pull();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ofstream file(out);
    file << records.document().to_json() << "\n";
    for (const auto& head : records.document().get_heads()) file << crdt::hex_from_hash(head) << "\n";
    return file ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: pv_store_room_writer TAG COUNT TOTAL OUT PACE_US\n");
        return 2;
    }
    // stdout carries the progress lines; logs go to stderr.
    spdlog::set_default_logger(spdlog::stderr_color_mt("room-writer"));
    return run(argv[1], std::stol(argv[2]), std::stoul(argv[3]), argv[4], std::stol(argv[5]));
}
