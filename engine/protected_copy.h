#pragma once
// Protecting a saved copy the way a protected source was: the copy's bytes
// encrypted with AES-256 (PDF 2.0's revision 6) through qpdf, with a
// password to open it and one that lifts its restrictions.
// Thread: worker only (any, in fact: no PDFium, no shared state).

#include <filesystem>

#include "platform/base/result.h"
#include "platform/base/secret.h"

namespace pdf_viewer::engine {

// What the copy asks for. Passwords are wiped with the value; the worker
// drops it once the save is written.
struct CopyProtection {
    base::Secret user_password;   // asked for on opening; empty: anyone opens it
    base::Secret owner_password;  // lifts the restrictions; empty: the user password does
    // What a reader without the owner password may do.
    bool allow_print = true;
    bool allow_copy = true;    // copy text and graphics out
    bool allow_modify = true;  // edit pages, annotate, fill forms, assemble
};

// Writes `plain` to `out` encrypted as `protection` says. Errors: "protecting
// the saved copy: {qpdf's reason}"; nothing a caller should keep is left at
// `out` then.
base::Status write_protected_copy(const std::filesystem::path& plain, const std::filesystem::path& out,
                                  const CopyProtection& protection);

}  // namespace pdf_viewer::engine
