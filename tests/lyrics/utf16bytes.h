#pragma once

#include <string>
#include <string_view>

namespace tavimo {

// UTF-16 code units as the bytes of a file, in either byte order.
inline std::string Utf16Bytes(std::u16string_view units, bool bigEndian) {
    std::string bytes;
    for (const char16_t u : units) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

}  // namespace tavimo
