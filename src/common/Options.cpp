/*
 * Builds the usage text and the error wording for option tables, and splits "--flag=value"
 * arguments. It works on plain OptionLine rows and string views, so none of it depends on the type
 * the options are stored in. The layout is done in two passes: the pieces or the widest flag are
 * gathered first, then the text is written with wrapping or padding.
 */
#include "common/Options.h"

#include <algorithm>

namespace vexor {
namespace {

constexpr std::size_t kWidth = 80;
// Added by FormatOptionLines to each list it prints, so option tables need no row for it.
constexpr OptionLine kHelp{"--help", "", "print this help and exit (also -h)", Presence::Optional};

// The flag as the user types it, with its value name when it takes one; both layouts measure and
// print this same text.
std::string Shown(const OptionLine& line) {
    std::string shown(line.flag);
    if (!line.valueName.empty())
        shown += " " + std::string(line.valueName);
    return shown;
}

}  // namespace

std::string FormatSynopsis(std::string_view lead, std::string_view command,
                           std::span<const OptionLine> lines, std::string_view operands) {
    std::vector<std::string> pieces;
    for (const OptionLine& line : lines)
        pieces.push_back(line.presence == Presence::Required ? Shown(line)
                                                             : "[" + Shown(line) + "]");
    if (!operands.empty())
        pieces.emplace_back(operands);
    std::string text = std::string(lead) + std::string(command);
    // As wide as the lead and command together, so that a wrapped line starts under the first
    // option.
    const std::string indent(text.size(), ' ');
    // Width of the current line only, not of the whole text. With a 19-column lead and pieces of
    // 20 characters it goes to 40, then 61; a third would reach 82, past 80, and so starts a new
    // line.
    std::size_t length = text.size();
    for (const std::string& piece : pieces) {
        // Every line holds at least one piece, however long.
        if (length > indent.size() && length + 1 + piece.size() > kWidth) {
            text += "\n" + indent;
            length = indent.size();
        }
        text += " " + piece;
        length += 1 + piece.size();
    }
    return text + "\n";
}

std::string FormatOptionLines(std::span<const OptionLine> lines) {
    std::vector<OptionLine> all(lines.begin(), lines.end());
    all.push_back(kHelp);
    // Becomes the column where help texts start. If the widest flag text has 8 characters, it ends
    // up as 12.
    std::size_t column = 0;
    for (const OptionLine& line : all)
        column = std::max(column, Shown(line).size());
    column += 4;  // two spaces before the flag, two after the widest
    std::string text;
    for (const OptionLine& line : all) {
        // At most column - 2 long, because column came from the widest row, so the unsigned
        // subtraction for the padding cannot wrap.
        std::string left = "  " + Shown(line);
        text += left + std::string(column - left.size(), ' ');
        // A line break in the help is followed by the same indent, which keeps further lines in
        // the help column.
        for (char c : line.help)
            text += c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, c);
        text += "\n";
    }
    return text;
}

FlagText SplitFlag(std::string_view argument) {
    // Only the first '=' splits: "--a=b=c" gives the value "b=c". "--a=" gives an empty value,
    // which differs from no value at all. Both parts are views into the argument and must not
    // outlive it.
    const auto equals = argument.find('=');
    if (equals == std::string_view::npos)
        return {argument, std::nullopt};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

std::string Unexpected(std::string_view argument) {
    return "unexpected argument \"" + std::string(argument) + "\"";
}

std::string BadValue(std::string_view flag, std::string_view value, std::string_view expected) {
    return std::string(flag) + " needs " + std::string(expected) + ", not \"" + std::string(value) +
           "\"";
}

}  // namespace vexor
