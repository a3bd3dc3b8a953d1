#pragma once
// Protecting a saved copy the way a protected source was: the copy's bytes
// encrypted with AES-256 (PDF 2.0's revision 6) through qpdf, with a
// password to open it and one that lifts its restrictions.
// Thread: worker only (any, in fact: no PDFium, no shared state).

#include <cstdint>
#include <filesystem>

#include "platform/base/result.h"
#include "platform/base/secret.h"

namespace pdf_viewer::engine {

// How an opened file was protected, for protecting its copy alike.
struct SourceProtection {
    bool needs_password = false;  // opening it asked for a password
    bool allow_print = true;
    bool allow_copy = true;
    bool allow_modify = true;
};

// The protection of a file with the permission bits `user_permissions`
// (PDF's /P: print 1 << 2, modify 1 << 3, copy 1 << 4) that was opened with
// or without a password.
SourceProtection source_protection_from(std::uint32_t user_permissions, bool needs_password);

// What the copy asks for. Passwords are wiped with the value; the worker
// drops it once the save is written.
struct CopyProtection {
    base::Secret user_password;   // asked for on opening; empty: anyone opens it
    // Lifts the restrictions. Empty: the user password does, or, when there
    // are restrictions, a random one nobody holds (as for a reader of the
    // source who had only its user password).
    base::Secret owner_password;
    // What a reader without the owner password may do.
    bool allow_print = true;
    bool allow_copy = true;    // copy text and graphics out
    bool allow_modify = true;  // edit pages, annotate, fill forms, assemble
};

// The protection for the copy of a file protected as `source`: `password`
// (asked for again: passwords are not kept) opens it when the source needed
// one; the source's restrictions carry over.
CopyProtection copy_protection_for(const SourceProtection& source, base::Secret password);

// Writes `plain` to `out` encrypted as `protection` says. Errors: "protecting
// the saved copy: {qpdf's reason}"; nothing a caller should keep is left at
// `out` then.
base::Status write_protected_copy(const std::filesystem::path& plain, const std::filesystem::path& out,
                                  const CopyProtection& protection);

}  // namespace pdf_viewer::engine
