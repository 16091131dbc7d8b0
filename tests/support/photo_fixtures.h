#pragma once
// Small photo files for the tests, made at test time: a 60×30 picture (ImageMagick's convert) whose
// left 15 columns are blue and the rest red, with an EXIF block of our own making (orientation and
// time taken) put into the JPEG (APP1) or PNG (eXIf); HEIC made from such a JPEG with heif-enc.
// Shown upright with orientation 6 the picture is 30×60 with the blue part on top.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtEndian>

namespace photo_fixtures {

inline QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A little-endian TIFF block: IFD0 with Orientation and the EXIF pointer, the EXIF IFD with
// DateTimeOriginal ("yyyy:MM:dd HH:mm:ss").
inline QByteArray exifTiff(int orientation, const QByteArray &taken)
{
    const QByteArray text = taken + '\0';
    QByteArray b = QByteArray("II*\0", 4) + le32(8);
    b += le16(2) + le16(0x0112) + le16(3) + le32(1) + le16(quint16(orientation)) + le16(0);
    b += le16(0x8769) + le16(4) + le32(1) + le32(38) + le32(0);
    b += le16(1) + le16(0x9003) + le16(2) + le32(quint32(text.size())) + le32(56) + le32(0);
    return b + text;
}

inline QByteArray withJpegExif(const QByteArray &jpeg, const QByteArray &tiff)
{
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray length(2, '\0');
    qToBigEndian(quint16(app1.size() + 2), length.data());
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + length + app1 + jpeg.mid(2);
}

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The eXIf chunk right after IHDR (8 bytes of signature, then 25 of IHDR).
inline QByteArray withPngExif(const QByteArray &png, const QByteArray &tiff)
{
    const QByteArray body = QByteArray("eXIf") + tiff;
    const QByteArray chunk = be32(quint32(tiff.size())) + body + be32(crc32(body));
    return png.left(33) + chunk + png.mid(33);
}

inline bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes `dir/name` ("x.jpg", "x.png", "x.heic") with the orientation and time; orientation 0 means
// no EXIF block at all. `colourShift` makes pictures differ (another hash). Empty on failure.
inline QString makePhoto(const QDir &dir, const QString &name, int orientation = 6,
                         const QByteArray &taken = "2024:05:07 10:11:12", int colourShift = 0)
{
    const QString suffix = name.section(QLatin1Char('.'), -1).toLower();
    const QString base =
        dir.filePath(name + QStringLiteral(".base.") + (suffix == QLatin1String("png") ? "png" : "jpg"));
    const QString red = QStringLiteral("rgb(%1,0,0)").arg(255 - colourShift);
    if (!run(QStringLiteral("convert"),
             {QStringLiteral("-size"), QStringLiteral("60x30"), QStringLiteral("xc:") + red,
              QStringLiteral("-fill"), QStringLiteral("blue"), QStringLiteral("-draw"),
              QStringLiteral("rectangle 0,0 14,29"), base}))
        return {};
    QByteArray bytes = readAll(base);
    if (orientation > 0) {
        const QByteArray tiff = exifTiff(orientation, taken);
        bytes = suffix == QLatin1String("png") ? withPngExif(bytes, tiff) : withJpegExif(bytes, tiff);
    }
    const QString path = dir.filePath(name);
    if (suffix == QLatin1String("heic")) {
        const QString jpeg = dir.filePath(name + QStringLiteral(".src.jpg"));
        if (!writeAll(jpeg, bytes)
            || !run(QStringLiteral("heif-enc"),
                    {QStringLiteral("-q"), QStringLiteral("60"), jpeg, QStringLiteral("-o"), path}))
            return {};
        return path;
    }
    return writeAll(path, bytes) ? path : QString();
}

}  // namespace photo_fixtures
