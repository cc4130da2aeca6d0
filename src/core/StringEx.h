#pragma once

#include <string_view>

namespace vexor::core {

class StringEx {
  public:
    // Ordinal prefix test, code unit by code unit: no culture rules, no case
    // folding. An empty prefix matches everything.
    static bool StartsWith(std::string_view a, std::string_view b) { return a.starts_with(b); }
};

}  // namespace vexor::core
