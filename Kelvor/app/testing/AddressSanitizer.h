#pragma once
// QUENRIX_TEST_ASAN is defined in a build with the address sanitizer. GCC tells of it with
// __SANITIZE_ADDRESS__, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUENRIX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENRIX_TEST_ASAN 1
#endif
#endif
