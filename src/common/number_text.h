#pragma once
// Reading numbers typed into cells and writing numbers for display.
#include <QString>

// The leading number of a cell text ("8.00" 8, "1,234.5" 1234.5, "7.5h" 7.5, "abc" 0). Never fails.
double VarToExtended(const QString &text);
// Whole number nearest to v, a value exactly halfway going to the even neighbour (8.5 8, 9.5 10).
long long roundHalfEven(double v);
// "#,0.00": 1234.5 gives "1,234.50", -3 gives "-3.00".
QString formatHours(double v);
// Plain decimal form without trailing zeros: 8 gives "8", 7.5 gives "7.5", 0.25 gives "0.25".
QString plainNumber(double v);
