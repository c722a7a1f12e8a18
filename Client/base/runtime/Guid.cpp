/*
 * Converts a Guid to and from 36-character text with dashes at offsets 8, 13, 18 and 23.
 * GuidToText writes uppercase hexadecimal, and GuidFromText reads digits in either case. Parsing
 * checks the length and the dashes first, then reads each field with ReadHex.
 */
#include "base/runtime/Guid.h"

#include <charconv>

#include "base/runtime/StrUtil.h"

void GuidToText(const Guid& g, String& out) {
    out = StrUtil::Format("%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X", g.data1, g.data2, g.data3, g.data4[0],
                          g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
}

namespace {
// Reads count digits at text + at, most significant first.
bool ReadHex(const String& text, std::size_t at, std::size_t count, std::uint32_t& value) {
    const char* first = text.CStr() + at;
    const std::from_chars_result read = std::from_chars(first, first + count, value, 16);
    // Every one of the count characters must be a hexadecimal digit; a sign or a short run of
    // digits fails the check on ptr.
    return read.ec == std::errc() && read.ptr == first + count;
}
}  // namespace

bool GuidFromText(const String& text, Guid& guid) {
    if (text.Length() != 36) return false;
    for (std::size_t dash : {8u, 13u, 18u, 23u}) {
        if (text[dash] != '-') return false;
    }
    // Fields go into a local copy, so a failed parse leaves the caller's guid untouched.
    Guid parsed{};
    std::uint32_t value;
    if (!ReadHex(text, 0, 8, value)) return false;
    parsed.data1 = value;
    if (!ReadHex(text, 9, 4, value)) return false;
    parsed.data2 = static_cast<std::uint16_t>(value);
    if (!ReadHex(text, 14, 4, value)) return false;
    parsed.data3 = static_cast<std::uint16_t>(value);
    // These are the offsets of the eight data4 bytes: two before the dash at 23 and six after it.
    static constexpr std::size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, kByteAt[i], 2, value)) return false;
        parsed.data4[i] = static_cast<std::uint8_t>(value);
    }
    guid = parsed;
    return true;
}
