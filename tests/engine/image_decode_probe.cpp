// Decodes one image file and prints how it ended and the process's peak
// resident memory: "refused|corrupt|unsupported|failed|decoded <peak KiB>".
// The image decoder test runs it, so a decoder that grows the process is
// measured in a process of its own.

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/image_decode.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_decode_probe FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto picture = pdf_viewer::engine::decode_image(bytes);
    const char* outcome = "decoded";
    if (!picture) {
        switch (picture.error().kind) {
            case base::ErrorKind::Refused: outcome = "refused"; break;
            case base::ErrorKind::Corrupt: outcome = "corrupt"; break;
            case base::ErrorKind::Unsupported: outcome = "unsupported"; break;
            default: outcome = "failed"; break;
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %ld\n", outcome, usage.ru_maxrss);
    return 0;
}
