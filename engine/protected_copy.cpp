#include "engine/protected_copy.h"

#include <qpdf/qpdf-c.h>

#include <memory>
#include <string>

namespace pdf_viewer::engine {

namespace {

struct QpdfCleanup {
    void operator()(qpdf_data data) const { qpdf_cleanup(&data); }
};
using QpdfHandle = std::unique_ptr<std::remove_pointer_t<qpdf_data>, QpdfCleanup>;

base::Status failed(qpdf_data data) {
    std::string reason = "qpdf failed";
    if (qpdf_has_error(data)) {
        qpdf_error error = qpdf_get_error(data);
        if (const char* detail = qpdf_get_error_message_detail(data, error); detail && *detail) reason = detail;
    }
    return base::fail(base::ErrorKind::Failed, "protecting the saved copy: {}", reason);
}

}  // namespace

base::Status write_protected_copy(const std::filesystem::path& plain, const std::filesystem::path& out,
                                  const CopyProtection& protection) {
    QpdfHandle data(qpdf_init());
    if (!data) return base::fail(base::ErrorKind::Failed, "protecting the saved copy: qpdf did not start");
    // Errors come back as values here; qpdf prints nothing of its own.
    qpdf_silence_errors(data.get());
    qpdf_set_suppress_warnings(data.get(), QPDF_TRUE);
    if (qpdf_read(data.get(), plain.c_str(), "") & QPDF_ERRORS) return failed(data.get());
    if (qpdf_init_write(data.get(), out.c_str()) & QPDF_ERRORS) return failed(data.get());
    const base::Secret& owner = protection.owner_password.empty() ? protection.user_password : protection.owner_password;
    const QPDF_BOOL copy = protection.allow_copy ? QPDF_TRUE : QPDF_FALSE;
    const QPDF_BOOL modify = protection.allow_modify ? QPDF_TRUE : QPDF_FALSE;
    qpdf_set_r6_encryption_parameters2(data.get(), protection.user_password.c_str(), owner.c_str(),
                                       QPDF_TRUE,  // accessibility tools may always read it
                                       copy, modify, modify, modify, modify,
                                       protection.allow_print ? qpdf_r3p_full : qpdf_r3p_none, QPDF_TRUE);
    if (qpdf_write(data.get()) & QPDF_ERRORS) {
        std::error_code ignored;
        std::filesystem::remove(out, ignored);
        return failed(data.get());
    }
    return {};
}

}  // namespace pdf_viewer::engine
