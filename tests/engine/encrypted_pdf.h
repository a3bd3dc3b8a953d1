#pragma once
// Encrypted fixtures, made at test time with qpdf (installed by
// `scripts/setup --tests`): the encryption real files carry, without
// committing binary files.

#include <filesystem>
#include <string>

#include "platform/base/result.h"

namespace pdf_viewer::engine::testing {

enum class Cipher {
    Rc4_40,   // revision 2, the oldest and weakest
    Aes_128,  // revision 4
    Aes_256,  // revision 6 (PDF 2.0)
};

// Writes an encrypted copy of `plain` named `name` next to it. With an empty
// `user_password` the copy opens without asking but is still encrypted. The
// owner password is always set. Fails when qpdf is missing or refuses.
base::Result<std::filesystem::path> encrypt_pdf(const std::filesystem::path& plain, const std::string& name,
                                                Cipher cipher, const std::string& user_password);

}  // namespace pdf_viewer::engine::testing
