#pragma once
// Fixes the program's clock for the life of the object, then lets it run again.

#include "common/clock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

class FixedClock {
public:
    explicit FixedClock(const QDateTime &at) { Clock::setFixed(at); }
    explicit FixedClock(const QDate &day, const QTime &time = QTime(9, 0)) : FixedClock(QDateTime(day, time)) {}
    ~FixedClock() { Clock::setFixed(QDateTime()); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;
};
