/*
 * Decodes the five named XML entities and two-digit hexadecimal character references into single
 * bytes, and recognises well-formed hexadecimal references of any length. AppendDecoded drives
 * DecodeEntityAt across a range, while IsHexReference works on its own and is stricter about the
 * closing ';'.
 */
#include "base/xml/XmlText.h"

#include <glib.h>

#include <charconv>
#include <cstring>

namespace XmlText {
namespace {

struct NamedEntity {
    const char* text;  // after the '&', up to and including ';'
    std::size_t length;
    char character;
};

constexpr NamedEntity kNamedEntities[] = {
    {"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"quot;", 5, '"'}, {"apos;", 5, '\''},
};

}  // namespace

std::size_t DecodeEntityAt(const char* p, const char* end, char* out) {
    const std::size_t available = static_cast<std::size_t>(end - p);
    // A hex reference is "&#x", two digits and one more character, 6 in all. "&#x41;" gives byte
    // 0x41, while "&#x4;" is taken literally.
    if (available >= 6 && p[1] == '#' && p[2] == 'x') {
        unsigned char byte = 0;
        const std::from_chars_result read = std::from_chars(p + 3, p + 5, byte, 16);
        if (read.ec != std::errc() || read.ptr != p + 5) return 0;
        *out = static_cast<char>(byte);
        return 6;
    }
    for (const NamedEntity& entity : kNamedEntities) {
        // The comparison counts the '&', so "&amp;" needs 5 characters available.
        if (available > entity.length && std::memcmp(p + 1, entity.text, entity.length) == 0) {
            *out = entity.character;
            return entity.length + 1;
        }
    }
    return 0;
}

void AppendDecoded(String& out, const char* first, const char* last) {
    const char* run = first;
    for (const char* p = first; p < last;) {
        char decoded;
        const std::size_t consumed = *p == '&' ? DecodeEntityAt(p, last, &decoded) : 0;
        if (consumed == 0) {
            ++p;
            continue;
        }
        // Text between entities is appended as whole runs, and an '&' that cannot be decoded stays
        // inside its run.
        out.Append(run, p);
        out.Append(decoded);
        p += consumed;
        run = p;
    }
    out.Append(run, last);
}

// Any number of digits is allowed, but ';' is required. For example, "&#x1F600;" gives a length of
// 9.
bool IsHexReference(const char* p, const char* end, std::size_t* length) {
    if (end - p < 5 || p[0] != '&' || p[1] != '#' || p[2] != 'x') return false;
    const char* q = p + 3;
    while (q < end && g_ascii_isxdigit(*q)) ++q;
    if (q == p + 3 || q == end || *q != ';') return false;
    *length = static_cast<std::size_t>(q + 1 - p);
    return true;
}

}  // namespace XmlText
