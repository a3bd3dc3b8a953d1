/*
 * Writes an encrypted copy of a saved PDF with qpdf. Permissions read from the source become a
 * SourceProtection, which copy_protection_for turns into a CopyProtection. write_protected_copy
 * then reads the plain file, applies revision 6 AES-256 encryption with those permissions and
 * writes the result, removing the output if writing fails.
 */
#include "engine/protected_copy.h"

#include <qpdf/qpdf-c.h>

#include <fmt/format.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>

namespace pdf_viewer::engine {

namespace {

struct QpdfCleanup {
    // qpdf_cleanup takes a pointer to the handle, so the deleter passes the address of its own
    // copy.
    void operator()(qpdf_data data) const { qpdf_cleanup(&data); }
};
using QpdfHandle = std::unique_ptr<std::remove_pointer_t<qpdf_data>, QpdfCleanup>;

base::Status failed(qpdf_data data) {
    std::string reason = "qpdf failed";
    if (qpdf_has_error(data)) {
        qpdf_error error = qpdf_get_error(data);
        // The reason stays "qpdf failed" when qpdf gives no detail text.
        if (const char* detail = qpdf_get_error_message_detail(data, error); detail && *detail) reason = detail;
    }
    return base::fail(base::ErrorKind::Failed, "protecting the saved copy: {}", reason);
}

// 32 random bytes as hex: an owner password nobody is told.
base::Secret random_password() {
    std::random_device device;
    std::string text;
    for (int i = 0; i < 8; ++i) text += fmt::format("{:08x}", device());
    base::Secret secret(text);
    // Wipes the temporary text once the Secret holds its own copy.
    explicit_bzero(text.data(), text.size());
    return secret;
}

}  // namespace

SourceProtection source_protection_from(std::uint32_t user_permissions, bool needs_password) {
    // In the PDF permission flags counted from 1, bit 3 is print, bit 4 is modify and bit 5 is
    // copy or extract; the shifts of 2, 4 and 3 select them.
    return {needs_password, (user_permissions & (1u << 2)) != 0, (user_permissions & (1u << 4)) != 0,
            (user_permissions & (1u << 3)) != 0};
}

CopyProtection copy_protection_for(const SourceProtection& source, base::Secret password) {
    CopyProtection protection;
    // Without a source password the user password stays empty, so the copy opens without one.
    if (source.needs_password) protection.user_password = std::move(password);
    protection.allow_print = source.allow_print;
    protection.allow_copy = source.allow_copy;
    protection.allow_modify = source.allow_modify;
    return protection;
}

base::Status write_protected_copy(const std::filesystem::path& plain, const std::filesystem::path& out,
                                  const CopyProtection& protection) {
    QpdfHandle data(qpdf_init());
    if (!data) return base::fail(base::ErrorKind::Failed, "protecting the saved copy: qpdf did not start");
    // Errors come back as values here; qpdf prints nothing of its own.
    qpdf_silence_errors(data.get());
    qpdf_set_suppress_warnings(data.get(), QPDF_TRUE);
    if (qpdf_read(data.get(), plain.c_str(), "") & QPDF_ERRORS) return failed(data.get());
    if (qpdf_init_write(data.get(), out.c_str()) & QPDF_ERRORS) return failed(data.get());
    const bool restricted = !protection.allow_print || !protection.allow_copy || !protection.allow_modify;
    // An explicit owner password wins. Otherwise, a restricted copy gets a random owner password
    // nobody is told, and an unrestricted copy reuses the user password.
    const base::Secret owner = !protection.owner_password.empty() ? protection.owner_password
                               : restricted                       ? random_password()
                                                                  : protection.user_password;
    const QPDF_BOOL copy = protection.allow_copy ? QPDF_TRUE : QPDF_FALSE;
    const QPDF_BOOL modify = protection.allow_modify ? QPDF_TRUE : QPDF_FALSE;
    // The single modify flag grants assembly, annotation, form filling and other changes together.
    // The final QPDF_TRUE also encrypts the metadata.
    qpdf_set_r6_encryption_parameters2(data.get(), protection.user_password.c_str(), owner.c_str(),
                                       QPDF_TRUE,  // accessibility tools may always read it
                                       copy, modify, modify, modify, modify,
                                       protection.allow_print ? qpdf_r3p_full : qpdf_r3p_none, QPDF_TRUE);
    if (qpdf_write(data.get()) & QPDF_ERRORS) {
        std::error_code ignored;
        // The partly written output is removed before the error is reported.
        std::filesystem::remove(out, ignored);
        return failed(data.get());
    }
    return {};
}

}  // namespace pdf_viewer::engine
