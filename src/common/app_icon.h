#pragma once
// The program's icon (a daily report sheet under a site helmet), drawn at any size: for the
// desktop's menus (the packaging draws its PNG files) and for the phone page's home-screen icon.

#include <QImage>

// The icon as a square image of `size` pixels with a transparent corner. Needs no display.
QImage drawAppIcon(int size);
