#include <gtest/gtest.h>
TEST(DailyReport, Placeholder) {}
