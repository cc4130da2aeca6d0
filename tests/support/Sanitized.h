#pragma once

// Whether this test binary runs under AddressSanitizer (clang names it one
// way, gcc another): its allocator and its own descriptors change what
// memory and descriptor tests can see.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXOR_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VEXOR_TEST_SANITIZED)
#define VEXOR_TEST_SANITIZED 1
#endif

namespace vexor::testing {
#if defined(VEXOR_TEST_SANITIZED)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
}  // namespace vexor::testing
