/*
 * Prepares UTF-8 chat text for the screen, one code point at a time. Displayable decodes each code
 * point, drops or counts it and encodes it again, so its result is valid UTF-8 whatever came in.
 * Wrappable uses Decode only to find where characters begin and end, and copies the original
 * bytes. StripHTML can work on single bytes, since '<', '>' and newline never occur inside a
 * multi-byte sequence.
 */
#include "meetings/ChatText.h"

#include <cstdint>

namespace vexor::meetings::ChatText {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `at`, advancing `at` past it; a malformed, overlong or
// surrogate sequence reads as one U+FFFD for its first byte.
char32_t Decode(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(text[at++]);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 1, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 2, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 3, value = lead & 0x07;
    else
        return kReplacement;
    // On a refusal `at` stands just past the lead byte, so the bytes after it are decoded afresh:
    // a text ending in E2 80 gives two U+FFFD.
    if (text.size() - at < static_cast<std::size_t>(length))
        return kReplacement;
    for (int i = 0; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return kReplacement;
        value = (value << 6) | (next & 0x3F);
    }
    // Indexed by the number of continuation bytes: C0 AF decodes to 0x2F, below the 0x80 that a
    // two-byte sequence must reach, and is refused as overlong.
    constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    at += length;
    return value;
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Does no checks of its own: `c` must be at most 0x10FFFF, which Decode ensures. U+2026 becomes E2
// 80 A6.
void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string StripHTML(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    std::size_t at = 0;
    while (at < input.size()) {
        if (input[at] == '<') {
            // A '<' that meets a newline or the end before any '>' is plain text, so "a < b" stays
            // whole.
            const std::size_t close = input.find_first_of(">\n", at + 1);
            if (close != std::string_view::npos && input[close] == '>') {
                at = close + 1;
                continue;
            }
        }
        out += input[at++];
    }
    return out;
}

std::string Displayable(std::string_view input, std::size_t maxCharacters) {
    std::string out;
    std::size_t shown = 0;
    std::size_t at = 0;
    while (at < input.size()) {
        const char32_t c = Decode(input, at);
        // Skipped before the limit is tested: with a limit of 3, "abc" and a newline gives "abc"
        // without an ellipsis, while "abcd" is cut.
        if (IsControl(c))
            continue;
        if (shown == maxCharacters) {
            Encode(U'\u2026', out);
            break;
        }
        Encode(c, out);
        ++shown;
    }
    return out;
}

std::string Wrappable(std::string_view text, std::size_t run) {
    std::string out;
    out.reserve(text.size());
    std::size_t stretch = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const char32_t c = Decode(text, at);
        if (c == ' ' || c >= 0x2E80) {
            stretch = 0;
        } else if (stretch++ == run) {
            // With a run of 3, "abcdef" reaches 'd' with the stretch at 3 and becomes "abc def";
            // the stretch restarts at 1 because 'd' itself follows the space.
            out += ' ';
            stretch = 1;
        }
        out.append(text, start, at - start);
    }
    return out;
}

}  // namespace vexor::meetings::ChatText
