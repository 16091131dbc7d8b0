#pragma once
// ThreadSanitizer cannot follow the way Qt starts a child process (its clone call trips the
// sanitizer's own check), so a test that starts a program is skipped in the ThreadSanitizer build
// (scripts/test --tsan); the normal suite runs it.

#if defined(__SANITIZE_THREAD__)
#define SITELOG_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SITELOG_THREAD_SANITIZER 1
#endif
#endif

#ifdef SITELOG_THREAD_SANITIZER
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "starts a program: not under ThreadSanitizer"
#else
#define SKIP_UNDER_THREAD_SANITIZER()                                                                             \
    do {                                                                                                          \
    } while (0)
#endif
