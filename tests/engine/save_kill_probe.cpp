// A process that stages a save and then waits to be killed, or one that only
// starts its worker, for the test of saves that die with their process.
//
//   save_kill_probe prepare PDF TARGET   prints "prepared", then waits forever
//   save_kill_probe start PDF            opens PDF (the worker has started), exits 0

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "engine/blocking_client.h"
#include "platform/store/sha256_hex.h"
#include "tests/engine/save_support.h"

namespace {

using namespace pdf_viewer::engine;
using namespace std::chrono_literals;

int prepare(const char* pdf, const char* target) {
    BlockingClient worker;
    auto opened = worker.open(pdf, 30s);
    if (!opened || !std::holds_alternative<result::Opened>(*opened)) return 2;
    auto answer = testing::save_and_wait(worker, std::get<result::Opened>(*opened).document(), target,
                                         testing::full_review());
    if (!answer || !std::holds_alternative<result::SavePrepared>(*answer)) return 3;
    std::printf("prepared\n");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(1s);
}

int start(const char* pdf) {
    BlockingClient worker;
    auto opened = worker.open(pdf, 30s);
    return opened && std::holds_alternative<result::Opened>(*opened) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    (void)persist::sha256_hex(std::string_view("init"));
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "prepare" && argc == 4) return prepare(argv[2], argv[3]);
    if (mode == "start" && argc == 3) return start(argv[2]);
    std::fprintf(stderr, "usage: save_kill_probe prepare PDF TARGET | start PDF\n");
    return 64;
}
