#pragma once
// Checks of things that happen through the event loop (a queued edit, a resize, a focus change, a
// signal from another thread): the events are processed until the check holds, then GoogleTest
// checks it, so a failure names both values. A check that holds returns at once; the limit is only
// there so that one that never holds fails instead of hanging, and is a minute so that a machine
// busy with other builds cannot make a sound test fail.
//
// QtTest's QTRY_ macros cannot stand in here: they report only into a QtTest run, and under
// GoogleTest a failed one returns from the test as if it had passed.

#include <QTest>
#include <gtest/gtest.h>

inline constexpr int PollTimeoutMs = 60000;
// A modal window that a test drives and that is still open after this long is closed, so that a
// failing test ends instead of hanging; as long again as any sound test needs on a busy machine.
inline constexpr int NeverHangMs = 120000;

#define EXPECT_EVENTUALLY_TRUE(condition)                                                                         \
    do {                                                                                                          \
        (void)QTest::qWaitFor([&] { return bool(condition); }, PollTimeoutMs);                                    \
        EXPECT_TRUE(condition);                                                                                   \
    } while (false)

#define EXPECT_EVENTUALLY_EQ(actual, expected)                                                                    \
    do {                                                                                                          \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, PollTimeoutMs);                             \
        EXPECT_EQ(actual, expected);                                                                              \
    } while (false)
