#pragma once
// Whether this process has the system FreeType mapped, read from the kernel's
// map of the process: the rendering tests compare processes with and without it.

#include <fstream>
#include <string>

namespace pdf_viewer::engine::testing {

inline bool system_freetype_mapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libfreetype") != std::string::npos) return true;
    return false;
}

}  // namespace pdf_viewer::engine::testing
