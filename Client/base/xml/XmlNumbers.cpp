/*
 * Converts XML text to integers, reals and booleans, and numbers back to text. Parsing is lenient:
 * the number at the start of the text is used and the rest is ignored, and text with no number
 * reads as 0 with success, so only overflow returns false. Output uses std::to_chars without a
 * precision, whose shortest form reads back to the same value.
 */
#include "base/xml/XmlNumbers.h"

#include <charconv>
#include <limits>

#include "base/xml/XmlText.h"

namespace {

// Magnitudes accumulate unsigned, so an overflow is detected instead of wrapping.
template <class Signed>
bool ParseInteger(const char* text, std::size_t length, Signed* value) {
    using Unsigned = std::make_unsigned_t<Signed>;
    // For int, maxPositive is 2147483647 and the negative limit is 2147483648, so "-2147483648"
    // fits but "2147483648" returns false.
    const Unsigned maxPositive = static_cast<Unsigned>(std::numeric_limits<Signed>::max());
    const char* p = text;
    const char* end = text + (text ? length : 0);
    bool negative = false;
    int base = 10;
    // Only a lower-case "0x" prefix is accepted, and it excludes a sign. "0X1F" reads just its
    // leading "0" and gives 0, and "-0x1" also reads as 0.
    if (end - p >= 2 && p[0] == '0' && p[1] == 'x') {
        base = 16;
        p += 2;
    } else if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    const Unsigned limit = negative ? maxPositive + 1 : maxPositive;
    // No digits read as 0; from_chars takes no sign, so "--1" and "0x-1" are 0 as well.
    Unsigned magnitude = 0;
    const std::from_chars_result read = std::from_chars(p, end, magnitude, base);
    if (read.ec == std::errc::result_out_of_range || magnitude > limit) return false;
    // Two's complement: the negated magnitude of the minimum fits exactly.
    *value = negative ? static_cast<Signed>(Unsigned(0) - magnitude) : static_cast<Signed>(magnitude);
    return true;
}

// The length of the leading number of the XML grammar.
std::size_t NumberPrefix(const char* text, std::size_t length) {
    const char* p = text;
    const char* end = text + length;
    auto digits = [&] {
        while (p < end && XmlText::IsDigit(*p)) ++p;
    };
    // Measures sign, digits, fraction and exponent in that order. For example, "-2.5e3kg" gives a
    // prefix of 6.
    if (p < end && *p == '-') ++p;
    digits();
    if (p < end && *p == '.') {
        ++p;
        digits();
    }
    // Two characters are required so that the sign check after ++p stays inside the text; a bare
    // trailing "e" never enters.
    if (end - p >= 2 && (*p == 'e' || *p == 'E')) {
        const char* mark = p;
        ++p;
        if (*p == '-' || *p == '+') ++p;
        const char* first = p;
        digits();
        if (p == first) p = mark;  // "1e" or "1e+" keeps only the mantissa
    }
    return static_cast<std::size_t>(p - text);
}

template <class Real>
bool ParseReal(const char* text, std::size_t length, Real* value) {
    if (!text) length = 0;
    const std::size_t prefix = NumberPrefix(text, length);
    Real parsed = 0;
    const auto result = std::from_chars(text, text + prefix, parsed, std::chars_format::general);
    // Only overflow fails, such as "1e999" for double. Text with no number, such as "abc" or ".",
    // gives 0 and true.
    if (result.ec == std::errc::result_out_of_range) return false;
    *value = result.ec == std::errc() ? parsed : Real(0);
    return true;
}

template <class T>
String ToCharsText(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return String(buffer, result.ptr);
}

}  // namespace

bool XmlTextToInt(const char* text, std::size_t length, int* value) { return ParseInteger(text, length, value); }

bool XmlTextToInt64(const char* text, std::size_t length, std::int64_t* value) {
    return ParseInteger(text, length, value);
}

bool XmlTextToDouble(const char* text, std::size_t length, double* value) { return ParseReal(text, length, value); }

bool XmlTextToFloat(const char* text, std::size_t length, float* value) { return ParseReal(text, length, value); }

// Only the first character counts: "true", "True" and "1" are true, while "yes", "0" and empty
// text are false.
bool XmlTextToBool(const char* text, std::size_t length) {
    return text && length > 0 && (text[0] == '1' || text[0] == 'T' || text[0] == 't');
}

String XmlIntText(std::int64_t value) { return ToCharsText(value); }
String XmlDoubleText(double value) { return ToCharsText(value); }
String XmlFloatText(float value) { return ToCharsText(value); }
