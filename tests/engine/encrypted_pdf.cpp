/*
 * Builds a qpdf command that writes an encrypted copy of a PDF fixture beside the input, with the
 * chosen cipher, the given user password and a fixed owner password, then runs it through the
 * shell and maps the exit status to a path or an error.
 */
#include "tests/engine/encrypted_pdf.h"

#include <sys/wait.h>

#include <cstdlib>

#include <fmt/format.h>

namespace pdf_viewer::engine::testing {

namespace {

constexpr const char* kOwnerPassword = "owner-secret";

// Turns each cipher into the key-length argument that qpdf's --encrypt takes; 128 bits also needs
// the AES switch. A value outside the three enumerators falls through the switch and gets 256.
const char* cipher_options(Cipher cipher) {
    switch (cipher) {
        case Cipher::Rc4_40: return "40";
        case Cipher::Aes_128: return "128 --use-aes=y";
        case Cipher::Aes_256: return "256";
    }
    return "256";
}

}  // namespace

base::Result<std::filesystem::path> encrypt_pdf(const std::filesystem::path& plain, const std::string& name,
                                                Cipher cipher, const std::string& user_password) {
    auto out = plain.parent_path() / name;
    // Weak ciphers are what old files carry; qpdf makes them only when asked.
    std::string command =
        fmt::format("qpdf --allow-weak-crypto --encrypt '{}' '{}' {} -- '{}' '{}' 2>&1", user_password,
                    kOwnerPassword, cipher_options(cipher), plain.string(), out.string());
    int status = std::system(command.c_str());
    // std::system returns -1 when no shell could start, and a shell exits with 127 when it cannot
    // find the command. Those cases, and a run that did not exit normally, are all reported as
    // qpdf being missing.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return base::fail("qpdf is needed to make encrypted fixtures: run scripts/setup --tests");
    // 0 is success, 3 success with warnings.
    if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)
        return base::fail(fmt::format("qpdf failed ({}): {}", WEXITSTATUS(status), command));
    return out;
}

}  // namespace pdf_viewer::engine::testing
