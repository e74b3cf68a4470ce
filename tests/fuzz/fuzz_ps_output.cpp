// ps output, and the texts made from process names and paths.
#include <cstdint>
#include <string>

#include "processes/PSSnapshot.h"
#include "processes/ProcessText.h"

namespace {

bool isValidUTF8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte in this place, or 0xF8 and above, gives 0 and fails.
        const std::size_t length = c < 0x80         ? 1
                                   : (c >> 5) == 6  ? 2
                                   : (c >> 4) == 14 ? 3
                                   : (c >> 3) == 30 ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto snapshot = zorvik::parsePSOutput(text);
    // The input is arbitrary bytes, yet the parser must yield no negative pid and only valid UTF-8
    // paths.
    for (const auto& [pid, entry] : snapshot)
        if (pid < 0 || !isValidUTF8(entry.path)) __builtin_trap();
    // The repair must give valid UTF-8 for any bytes; lastPathComponent is only run, its result
    // unchecked.
    if (!isValidUTF8(zorvik::repairedUTF8(text))) __builtin_trap();
    (void)zorvik::lastPathComponent(text);
    return 0;
}
