#pragma once
// The photo sheet (工事写真帳) handed in with the daily reports: A4 portrait, three photos a page
// down the left, each with a framed box on its right that names the project, the work type, the
// day it was taken (era date, as the daily report prints dates) and its caption; "n/N" at the foot.

#include "printing/layout.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <QVector>

struct PhotoSheetEntry {
    QImage image;          // upright; PhotoSheetImageSide on its longer side is plenty
    QString projectTitle;  // 工事名
    QString kousyu, syubetu, saibetu;
    QDate taken;      // 撮影日
    bool takenFromFile = false;  // the day is the file's time, not a camera's: printed with "（ファイルの日時）"
    QString caption;  // 説明
};

// The longer side, in pixels, to which a photo is scaled for the sheet (about 180 dpi printed).
inline constexpr int PhotoSheetImageSide = 800;
// Photos on one page.
inline constexpr int PhotosPerPage = 3;

printing::ReportLayout photoSheetLayout(const QVector<PhotoSheetEntry> &entries);
printing::PaginatedReport photoSheetPages(const QVector<PhotoSheetEntry> &entries);
