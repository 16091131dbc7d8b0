#pragma once
// The program's one clock. Every window that defaults a date, and every routine that stamps "now",
// asks here, so tests can fix the day the program believes it is.

#include <QDate>
#include <QDateTime>

namespace Clock {
QDateTime now();
QDate today();
// Fixes the clock at `at` (an invalid value lets it run with the system clock again).
void setFixed(const QDateTime &at);
}  // namespace Clock
