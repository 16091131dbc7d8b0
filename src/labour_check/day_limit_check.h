#pragma once
// The day-limit rule as the report save asks it (reports/report_save_service.h): the screens that
// save a report hand this in, so the editor and the phone page ask about the same workers.

#include "reports/report_save_service.h"

// One line per worker whose day goes over the limit once the report is saved (overLimitLine), read
// afresh from the database. Throws DbError when the bookings cannot be read.
DayLimitCheck labourDayLimitCheck();
