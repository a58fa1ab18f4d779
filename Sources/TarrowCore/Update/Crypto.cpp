#include "Update/Crypto.h"

#include "Support/UserError.h"

#include <sodium.h>

namespace Crypto {

void initialize() {
    // sodium_init is itself safe to call from several threads; the static only saves the call.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw UserError("The cryptography library couldn’t be started.");
}

std::string base64(std::string_view bytes) {
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    out.resize(out.size() - 1); // the encoder's terminating NUL
    return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    // No characters ignored and no end pointer: the whole text must be valid.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

} // namespace Crypto
