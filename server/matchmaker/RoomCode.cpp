/*
 * Makes random room codes and brings typed ones into the same form, so that both match as keys.
 */
#include "server/matchmaker/RoomCode.h"

#include <cctype>

namespace vexor::server::matchmaker {

std::string RoomCode::Next() {
    // The upper bound is inclusive: 31 symbols give indices 0 to 30.
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string code(kLength, ' ');
    for (auto& c : code)
        c = kAlphabet[pick(_random)];
    return code;
}

std::string RoomCode::Normalize(std::string_view code) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!code.empty() && blank(code.front()))
        code.remove_prefix(1);
    while (!code.empty() && blank(code.back()))
        code.remove_suffix(1);
    // Blanks inside the code stay: " ab c " becomes "AB C".
    std::string out(code);
    for (auto& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace vexor::server::matchmaker
