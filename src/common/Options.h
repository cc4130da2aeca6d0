#pragma once

#include <charconv>
#include <concepts>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Result.h"

namespace vexor {

// How an option stores its text in a program's options. A failure says what
// the value should be ("a number from 1 to 65535"); the table names the
// option around it.
template <typename T>
struct OptionSetter {
    template <std::invocable<T&, std::string_view> F>
    OptionSetter(F apply, bool number = false) : apply(std::move(apply)), number(number) {}

    std::function<Status(T&, std::string_view)> apply;
    // A config file gives this value as a number, not as a string.
    bool number = false;
};

enum class Presence { Optional, Required };

// One row of a program's option table: parsing, the usage text and the
// errors all come from these.
template <typename T>
struct Option {
    std::string_view flag;       // "--router-port"
    std::string_view valueName;  // "P" in the usage; empty for a switch, which takes no value
    std::string_view help;       // one line; a '\n' starts another
    OptionSetter<T> set;         // a switch's is called with ""
    Presence presence = Presence::Optional;
};

// What a command line asks for once its options are read.
enum class Parsed { Run, Help };

// An option as the usage text shows it.
struct OptionLine {
    std::string_view flag;
    std::string_view valueName;
    std::string_view help;
    Presence presence;
};

// "lead command [--flag VALUE] ... operands", wrapped under the first option.
std::string FormatSynopsis(std::string_view lead, std::string_view command,
                           std::span<const OptionLine> lines, std::string_view operands);
// One line per option (and --help), the help texts in one column.
std::string FormatOptionLines(std::span<const OptionLine> lines);

// "--name=value" as the flag and its value; no '=', no value.
struct FlagText {
    std::string_view flag;
    std::optional<std::string_view> value;
};
FlagText SplitFlag(std::string_view argument);
std::string Unexpected(std::string_view argument);
// "--port needs a number from 1 to 65535, not \"x\"".
std::string BadValue(std::string_view flag, std::string_view value, std::string_view expected);

// What a number from `min` to `max` reads as in an error. The top of int and
// wider types means "no limit"; that of a smaller type is a real one (a port).
template <std::integral Int>
std::string NumberRange(Int min, Int max) {
    if (max != std::numeric_limits<Int>::max() || sizeof(Int) < sizeof(int))
        return "a number from " + std::to_string(min) + " to " + std::to_string(max);
    return "a number from " + std::to_string(min) + " up";
}

// The whole of `text` as a decimal number from `min` to `max`.
template <std::integral Int>
Result<Int> ParseNumber(std::string_view text, Int min = std::numeric_limits<Int>::min(),
                        Int max = std::numeric_limits<Int>::max()) {
    Int value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return Result<Int>::Fail(NumberRange(min, max));
    return Result<Int>::Ok(value);
}

// Setters for the common kinds of member.
template <typename T>
OptionSetter<T> SwitchOn(bool T::*member) {
    return [member](T& target, std::string_view) {
        target.*member = true;
        return Status::Ok();
    };
}

template <typename T, std::integral Int>
OptionSetter<T> Number(Int T::*member, Int min, Int max = std::numeric_limits<Int>::max()) {
    return OptionSetter<T>(
        [=](T& target, std::string_view text) {
            auto number = ParseNumber(text, min, max);
            if (!number)
                return Status::Fail(number.error());
            target.*member = number.value();
            return Status::Ok();
        },
        true);
}

template <typename T>
OptionSetter<T> Text(std::string T::*member) {
    return [member](T& target, std::string_view text) {
        target.*member = std::string(text);
        return Status::Ok();
    };
}

template <typename T>
OptionSetter<T> Path(std::filesystem::path T::*member) {
    return [member](T& target, std::string_view text) {
        if (text.empty())
            return Status::Fail("a path");
        target.*member = std::filesystem::path(text);
        return Status::Ok();
    };
}

// A program's options, written once.
template <typename T>
class OptionTable {
  public:
    // `command` leads the synopsis ("vexor-server", "vexor-netcode serve");
    // `operands` ends it ("[vexor://join/CODE]").
    OptionTable(std::string command, std::vector<Option<T>> options, std::string operands = {})
        : _command(std::move(command)),
          _options(std::move(options)),
          _operands(std::move(operands)) {}

    // Reads "--flag value" and "--flag=value" into `target` in order; `--help`
    // or `-h` asks for the usage and ends the reading. Arguments without a
    // leading '-' go to `operand`, and are an error without one. Every error
    // names the option: "unknown option --x", "--x needs a value",
    // "--port needs a number from 1 to 65535, not \"x\"", "--bind HOST is required".
    Result<Parsed> Parse(std::span<const std::string_view> args, T& target,
                         const std::function<Status(std::string_view)>& operand = {}) const {
        std::vector<bool> given(_options.size(), false);
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!args[i].starts_with('-')) {
                auto taken = operand ? operand(args[i]) : Status::Fail(Unexpected(args[i]));
                if (!taken)
                    return Result<Parsed>::Fail(taken.error());
                continue;
            }
            const auto [flag, value] = SplitFlag(args[i]);
            if (flag == "--help" || flag == "-h") {
                if (value)
                    return Result<Parsed>::Fail(std::string(flag) + " takes no value");
                return Result<Parsed>::Ok(Parsed::Help);
            }
            const Option<T>* option = Find(flag);
            if (!option)
                return Result<Parsed>::Fail("unknown option " + std::string(flag));
            if (auto set = Apply(*option, value, args, i, target); !set)
                return Result<Parsed>::Fail(set.error());
            given[static_cast<std::size_t>(option - _options.data())] = true;
        }
        if (auto complete = CheckRequired(given); !complete)
            return Result<Parsed>::Fail(complete.error());
        return Result<Parsed>::Ok(Parsed::Run);
    }

    const Option<T>* Find(std::string_view flag) const {
        for (const Option<T>& option : _options) {
            if (option.flag == flag)
                return &option;
        }
        return nullptr;
    }

    std::string Synopsis(std::string_view lead) const {
        return FormatSynopsis(lead, _command, Lines(), _operands);
    }
    std::string OptionLines() const { return FormatOptionLines(Lines()); }
    std::string Usage() const { return Synopsis("usage: ") + OptionLines(); }

  private:
    // Reads the option's value, the rest of this argument or the next one.
    Status Apply(const Option<T>& option, std::optional<std::string_view> value,
                 std::span<const std::string_view> args, std::size_t& i, T& target) const {
        const std::string flag(option.flag);
        if (option.valueName.empty() && value)
            return Status::Fail(flag + " takes no value");
        if (!option.valueName.empty() && !value) {
            if (i + 1 >= args.size())
                return Status::Fail(flag + " needs a value");
            value = args[++i];
        }
        auto set = option.set.apply(target, value.value_or(""));
        return set ? set : Status::Fail(BadValue(flag, value.value_or(""), set.error()));
    }

    Status CheckRequired(const std::vector<bool>& given) const {
        for (std::size_t i = 0; i < _options.size(); ++i) {
            if (_options[i].presence == Presence::Required && !given[i])
                return Status::Fail(std::string(_options[i].flag) + " " +
                                    std::string(_options[i].valueName) + " is required");
        }
        return Status::Ok();
    }

    std::vector<OptionLine> Lines() const {
        std::vector<OptionLine> lines;
        for (const Option<T>& option : _options)
            lines.push_back({option.flag, option.valueName, option.help, option.presence});
        return lines;
    }

    std::string _command;
    std::vector<Option<T>> _options;
    std::string _operands;
};

}  // namespace vexor
