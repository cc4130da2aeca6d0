/*
 * Decides who receives a chat line and what text they see. ChatRecipients builds a mask from the
 * phase and the sender's state. CleanChatText works in three passes whose order matters: it drops
 * invalid UTF-8 and NUL bytes, then removes markup, then cuts to the character limit, so that
 * removed tags do not use up the limit.
 */
#include "server/game/ChatRouter.h"

namespace vexor::server::game {

PlayerMask ChatRecipients(ChatPhase phase, const Player& sender, const Roster& roster) {
    PlayerMask to = 0;
    switch (phase) {
        case ChatPhase::Lobby:
            to = roster.PresentMask();
            break;
        case ChatPhase::Meeting:
            // A living speaker reaches the dead as well; a dead one reaches only the other dead.
            to = sender.Alive() ? roster.PresentMask() : roster.DeadMask();
            break;
        case ChatPhase::Playing:
            to = sender.Alive() ? 0 : roster.DeadMask();
            break;
        case ChatPhase::Finished:
            break;
    }
    return to & ~Bit(sender.number);
}

namespace {

// Length of the UTF-8 sequence starting at `s`, 0 when it is not valid.
std::size_t SequenceLength(std::string_view s) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    unsigned char lead = b(0);
    if (lead < 0x80)
        return 1;
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        return cont(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (lead == 0xE0 && b(1) < 0xA0)
            return 0;  // overlong
        if (lead == 0xED && b(1) >= 0xA0)
            return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if (lead == 0xF0 && b(1) < 0x90)
            return 0;
        // Anything higher would lie beyond U+10FFFF, the last code point.
        if (lead == 0xF4 && b(1) >= 0x90)
            return 0;
        return 4;
    }
    return 0;
}

// Removes every "<", the fewest characters, ">" (the client's "<.*?>"; the
// dot does not cross a line break).
std::string StripMarkup(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            // The search stops at a line break too, which leaves that "<" in the text. "<<b>hi"
            // becomes "hi", since the first "<" runs to the first ">".
            auto close = text.find_first_of(">\n", i + 1);
            if (close != std::string_view::npos && text[close] == '>') {
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

std::string CleanChatText(std::string_view raw) {
    std::string valid;
    for (std::size_t i = 0; i < raw.size();) {
        auto n = SequenceLength(raw.substr(i));
        // Skips one byte and tries again, so a single bad byte does not cost the valid text after
        // it.
        if (n == 0) {
            ++i;
            continue;
        }
        if (raw[i] != '\0')
            valid.append(raw.substr(i, n));
        i += n;
    }
    std::string stripped = StripMarkup(valid);
    std::size_t characters = 0;
    // Removing markup cuts only at ASCII characters, so the text is still valid UTF-8 and the step
    // is never 0, which would loop forever.
    for (std::size_t i = 0; i < stripped.size();
         i += SequenceLength(std::string_view(stripped).substr(i))) {
        // True on reaching the 101st character; i is its first byte, so the cut cannot split a
        // sequence.
        if (characters++ == kChatCharacterLimit)
            return stripped.substr(0, i);
    }
    return stripped;
}

}  // namespace vexor::server::game
