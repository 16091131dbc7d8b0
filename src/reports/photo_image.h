#pragma once
// Site photos as phones and cameras write them: JPEG, PNG and HEIC. A photo is checked, its
// orientation and time taken read from its EXIF data, and decoded upright (whole, or scaled down
// for a thumbnail or a printed page). Nothing here touches the database or a window; every routine
// may run on a worker thread.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Larger files are refused: no phone photo comes near it, and each photo is kept whole.
inline constexpr qint64 MaxPhotoBytes = 30LL * 1024 * 1024;
// Pictures with more pixels are refused before they are decoded: decoding costs memory and time
// by the pixel, and a small file can claim a huge picture. A phone's 50-megapixel photo passes.
inline constexpr qint64 MaxPhotoPixels = 60'000'000;
// The longer side of a stored thumbnail, in pixels.
inline constexpr int ThumbnailSide = 240;

enum class PhotoFormat { Unknown, Jpeg, Png, Heic };

// The format by the file's first bytes (its name does not count). Unknown: not a photo we take.
PhotoFormat photoFormatOf(const QByteArray &bytes);
// The file name extension of a format, without the dot: "jpg", "png", "heic".
QString photoExtension(PhotoFormat format);
PhotoFormat photoFormatFromExtension(const QString &extension);

// What the photo's EXIF data says: its orientation (1 to 8 as EXIF numbers it, 1 upright) and
// the time it was taken (DateTimeOriginal, else DateTimeDigitized, else DateTime; invalid when none).
struct PhotoExif {
    int orientation = 1;
    QDateTime taken;
};
PhotoExif readPhotoExif(const QByteArray &bytes, PhotoFormat format);

// The stored size of the picture, read from its header without decoding it; invalid when the
// header cannot be read.
QSize photoDimensions(const QByteArray &bytes, PhotoFormat format);
// False when the file ends before its picture does (a JPEG without its end marker, a PNG without
// its last chunk): a decoder would fill the missing part grey without a word.
bool photoComplete(const QByteArray &bytes, PhotoFormat format);

// The photo decoded and turned upright; with a valid `fitInto` scaled down (never up) to fit
// inside it, keeping its proportions. A null image when the bytes cannot be decoded or the picture
// has more than MaxPhotoPixels; `error` then says why (the decoder's words).
QImage decodePhoto(const QByteArray &bytes, const QSize &fitInto = QSize(), QString *error = nullptr);

// A photo ready to be stored with a report.
struct PhotoFile {
    QString fileName;  // the name it came under (shown when there is no caption)
    QByteArray bytes;  // the file's bytes, unchanged
    PhotoFormat format = PhotoFormat::Unknown;
    QString hash;       // SHA-256 of the bytes, hexadecimal
    QDateTime takenAt;  // from EXIF, else the file's time
    bool takenFromFile = false;
    QByteArray thumbnail;  // an upright JPEG, its longer side ThumbnailSide at most
};

// The outcome of reading one file: the photo, or why it is refused (a message naming the file).
struct PhotoLoad {
    std::optional<PhotoFile> photo;
    QString refusal;
};

// Reads, checks and prepares one file: a file that is not a JPEG, PNG or HEIC image, one above
// MaxPhotoBytes or MaxPhotoPixels, one cut short, or one that does not decode is refused. `fileTime` stands in for
// a photo without an EXIF time (for a file on disk its modification time).
PhotoLoad photoFromBytes(const QByteArray &bytes, const QString &fileName, const QDateTime &fileTime);
PhotoLoad loadPhotoFile(const QString &path);

// The SHA-256 of the bytes in hexadecimal, as stored.
QString photoHash(const QByteArray &bytes);
// The time taken as the editor and the printout show it: "2024/05/07 10:11", with "（ファイルの日時）"
// after a time that is the file's.
QString photoTimeText(const QDateTime &taken, bool fromFile);
