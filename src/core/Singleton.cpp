/*
 * Turns a mangled type name into its unqualified one: vexor::core::UpdateManager has its last "::"
 * at 11, so the text from 13 on is returned. A name that cannot be demangled is used as it is.
 */
#include "core/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace vexor::core::detail {

std::string ShortTypeName(const char* mangled) {
    int status = 0;
    // The demangled text is allocated with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Template arguments could hold "::" too; singletons are plain classes.
    const auto scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace vexor::core::detail
