#pragma once
// Checks of things that happen through the event loop (a queued edit, a resize, a focus change, a
// signal from another thread): the events are processed until the check holds or five seconds have
// passed, then GoogleTest checks it, so a failure names both values.
//
// QtTest's QTRY_ macros cannot stand in here: they report only into a QtTest run, and under
// GoogleTest a failed one returns from the test as if it had passed.

#include <QTest>
#include <gtest/gtest.h>

inline constexpr int PollTimeoutMs = 5000;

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
