#pragma once
// Why an open failed, as a kind code can act on (the empty screen picks its
// advice from it) and the message the user reads.

#include <cstdint>
#include <string>

namespace pdf_viewer::engine {

enum class OpenErrorKind : std::uint8_t {
    NeedsPassword,      // PDFium asks for the password: none was given, or a wrong one
    Encrypted,          // encrypted, and only PDFium could decrypt it, which is missing
    Unreadable,         // missing, unreadable, or not a PDF that either backend can read
    TooLarge,           // over the byte limit of the file or of its extracted text
    TooManyPages,       // over the page limit
    WorkerUnavailable,  // the PDF worker could not take the request
    Other,              // anything else, such as a job that failed unexpectedly
};

struct OpenError {
    OpenErrorKind kind = OpenErrorKind::Other;
    std::string message;
};

}  // namespace pdf_viewer::engine
