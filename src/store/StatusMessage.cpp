/*
 * Makes random version 4 identifiers from the system's random source and spells them as text.
 */
#include "store/StatusMessage.h"

#include <random>

namespace zorvik {

Uuid Uuid::random() {
    static thread_local std::random_device device;
    Uuid uuid;
    // Each draw supplies four bytes, lowest first, so the 16 bytes take four draws.
    for (std::size_t i = 0; i < uuid.bytes.size(); i += 4) {
        const auto word = device();
        for (std::size_t k = 0; k < 4; ++k)
            uuid.bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0f) | 0x40);  // version 4
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return uuid;
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Four hyphens and 32 digits fill the reserved 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

}  // namespace zorvik
