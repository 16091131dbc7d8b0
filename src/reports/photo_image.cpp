#include "reports/photo_image.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

quint32 bigEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// The EXIF block of a PNG (its eXIf chunk: a TIFF header and directories), or empty.
QByteArray pngExif(const QByteArray &bytes)
{
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = bigEndian32(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (length > quint32(bytes.size() - at - 12))
            break;
        if (type == "eXIf")
            return bytes.mid(at + 8, qsizetype(length));
        if (type == "IDAT" || type == "IEND")
            break;  // the chunk comes before the image data
        at += 12 + qsizetype(length);
    }
    return {};
}

// HEIF boxes at the top level: whether the "meta" box carries a rotation or mirroring of its own
// (irot, imir). libheif applies those, and then the EXIF orientation must not turn it again.
bool heifHasOwnTransform(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        qint64 size = bigEndian32(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (size == 1 && at + 16 <= bytes.size())
            size =
                (qint64(bigEndian32(bytes.constData() + at + 8)) << 32) | bigEndian32(bytes.constData() + at + 12);
        if (size == 0)
            size = bytes.size() - at;
        if (size < 8)
            break;
        if (type == "meta") {
            const QByteArray meta = bytes.mid(at, qsizetype(size));
            return meta.contains("irot") || meta.contains("imir");
        }
        at += qsizetype(size);
    }
    return false;
}

struct HeifContext {
    heif_context *ctx = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    ~HeifContext()
    {
        if (handle)
            heif_image_handle_release(handle);
        heif_context_free(ctx);
    }
    bool open(const QByteArray &bytes, QString *error)
    {
        heif_error e =
            heif_context_read_from_memory_without_copy(ctx, bytes.constData(), size_t(bytes.size()), nullptr);
        if (e.code == heif_error_Ok)
            e = heif_context_get_primary_image_handle(ctx, &handle);
        if (e.code != heif_error_Ok) {
            if (error)
                *error = QString::fromUtf8(e.message);
            return false;
        }
        return true;
    }
};

QByteArray heifExif(const QByteArray &bytes)
{
    HeifContext heif;
    if (!heif.open(bytes, nullptr))
        return {};
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(heif.handle, "Exif", &id, 1) < 1)
        return {};
    const size_t size = heif_image_handle_get_metadata_size(heif.handle, id);
    if (size <= 4)
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(heif.handle, id, block.data()).code != heif_error_Ok)
        return {};
    // The block begins with the offset of the TIFF header behind these four bytes.
    const quint32 offset = bigEndian32(block.constData());
    if (offset > quint32(block.size() - 4))
        return {};
    return block.mid(4 + qsizetype(offset));
}

QDateTime exifTime(ExifData *data, ExifIfd ifd, ExifTag tag)
{
    ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data || entry->size < 19)
        return {};
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(entry->data), 19);
    return QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}

PhotoExif exifOf(const QByteArray &block)
{
    PhotoExif result;
    if (block.isEmpty())
        return result;
    ExifData *data = exif_data_new();
    if (!data)
        return result;
    // Read the block as it is: without this libexif "completes" it with tags of its own making
    // (a DateTime of now, for one).
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, reinterpret_cast<const unsigned char *>(block.constData()), unsigned(block.size()));
    if (ExifEntry *o = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        o && o->format == EXIF_FORMAT_SHORT && o->size >= 2) {
        const int value = exif_get_short(o->data, exif_data_get_byte_order(data));
        if (value >= 1 && value <= 8)
            result.orientation = value;
    }
    result.taken = exifTime(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    if (!result.taken.isValid())
        result.taken = exifTime(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED);
    if (!result.taken.isValid())
        result.taken = exifTime(data, EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    exif_data_unref(data);
    return result;
}

// The transform that turns an image stored with EXIF `orientation` upright.
QTransform uprightTransform(int orientation)
{
    QTransform t;
    switch (orientation) {
    case 2:
        t.scale(-1, 1);
        break;
    case 3:
        t.rotate(180);
        break;
    case 4:
        t.scale(1, -1);
        break;
    case 5:
        t.rotate(90);
        t.scale(1, -1);
        break;
    case 6:
        t.rotate(90);
        break;
    case 7:
        t.rotate(-90);
        t.scale(1, -1);
        break;
    case 8:
        t.rotate(-90);
        break;
    default:
        break;
    }
    return t;
}

QImage upright(const QImage &image, int orientation)
{
    if (orientation <= 1 || image.isNull())
        return image;
    return image.transformed(uprightTransform(orientation));
}

bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QImage fitted(const QImage &image, const QSize &fitInto)
{
    if (image.isNull() || !fitInto.isValid()
        || (image.width() <= fitInto.width() && image.height() <= fitInto.height()))
        return image;
    return image.scaled(fitInto, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage decodeHeif(const QByteArray &bytes, QString *error)
{
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    Q_UNUSED(initialised);
    HeifContext heif;
    if (!heif.open(bytes, error))
        return {};
    heif_image *decoded = nullptr;
    const heif_error e =
        heif_decode_image(heif.handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (e.code != heif_error_Ok || !decoded) {
        if (error)
            *error = QString::fromUtf8(e.message);
        return {};
    }
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    QImage image;
    if (plane && w > 0 && h > 0)
        image = QImage(plane, w, h, stride, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGB32);
    heif_image_release(decoded);
    if (image.isNull() && error)
        *error = QStringLiteral("no image data");
    return image;
}

// A JPEG's segments from its start marker to its end marker, through every scan's entropy-coded
// data (where 0xFF is followed by 0x00, a restart marker or a fill byte).
bool jpegComplete(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 2;  // behind the start marker
    bool inScan = false;
    while (i < n) {
        if (inScan) {
            const void *ff = std::memchr(p + i, 0xFF, size_t(n - i));
            if (!ff)
                return false;
            i = static_cast<const uchar *>(ff) - p;
            if (i + 1 >= n)
                return false;
            const uchar m = p[i + 1];
            if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) {
                i += 2;
                continue;
            }
            if (m == 0xFF) {
                ++i;
                continue;
            }
            inScan = false;  // a marker ends the scan
            continue;
        }
        if (p[i] != 0xFF)
            return false;
        while (i < n && p[i] == 0xFF)
            ++i;
        if (i >= n)
            return false;
        const uchar marker = p[i++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (i + 2 > n)
            return false;
        const int length = (p[i] << 8) | p[i + 1];
        if (length < 2 || i + length > n)
            return false;
        i += length;
        if (marker == 0xDA)
            inScan = true;
    }
    return false;
}

// A PNG's chunks from the signature to IEND, each whole.
bool pngComplete(const QByteArray &bytes)
{
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = bigEndian32(bytes.constData() + at);
        if (length > quint32(bytes.size()))
            return false;
        const QByteArray type = bytes.mid(at + 4, 4);
        at += 12 + qsizetype(length);
        if (at > bytes.size())
            return false;
        if (type == "IEND")
            return true;
    }
    return false;
}

}  // namespace

QSize photoDimensions(const QByteArray &bytes, PhotoFormat format)
{
    if (format == PhotoFormat::Heic) {
        HeifContext heif;
        if (!heif.open(bytes, nullptr))
            return {};
        return QSize(heif_image_handle_get_width(heif.handle), heif_image_handle_get_height(heif.handle));
    }
    if (format != PhotoFormat::Jpeg && format != PhotoFormat::Png)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format == PhotoFormat::Jpeg ? "jpeg" : "png");
    return reader.size();
}

bool photoComplete(const QByteArray &bytes, PhotoFormat format)
{
    switch (format) {
    case PhotoFormat::Jpeg:
        return jpegComplete(bytes);
    case PhotoFormat::Png:
        return pngComplete(bytes);
    case PhotoFormat::Heic:
        return true;  // libheif refuses to decode a picture whose data is missing
    case PhotoFormat::Unknown:
        break;
    }
    return false;
}

PhotoFormat photoFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return PhotoFormat::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return PhotoFormat::Png;
    if (bytes.size() >= 12 && bytes.mid(4, 4) == "ftyp") {
        const QByteArray brand = bytes.mid(8, 4);
        for (const char *b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1"})
            if (brand == b)
                return PhotoFormat::Heic;
    }
    return PhotoFormat::Unknown;
}

QString photoExtension(PhotoFormat format)
{
    switch (format) {
    case PhotoFormat::Jpeg:
        return QStringLiteral("jpg");
    case PhotoFormat::Png:
        return QStringLiteral("png");
    case PhotoFormat::Heic:
        return QStringLiteral("heic");
    case PhotoFormat::Unknown:
        break;
    }
    return QStringLiteral("bin");
}

PhotoFormat photoFormatFromExtension(const QString &extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String("jpg"))
        return PhotoFormat::Jpeg;
    if (e == QLatin1String("png"))
        return PhotoFormat::Png;
    if (e == QLatin1String("heic"))
        return PhotoFormat::Heic;
    return PhotoFormat::Unknown;
}

PhotoExif readPhotoExif(const QByteArray &bytes, PhotoFormat format)
{
    switch (format) {
    case PhotoFormat::Jpeg:
        // libexif finds the APP1 segment of a whole JPEG file itself.
        return exifOf(bytes);
    case PhotoFormat::Png: {
        const QByteArray tiff = pngExif(bytes);
        return exifOf(tiff.isEmpty() ? QByteArray() : QByteArray("Exif\0\0", 6) + tiff);
    }
    case PhotoFormat::Heic: {
        const QByteArray tiff = heifExif(bytes);
        PhotoExif exif = exifOf(tiff.isEmpty() ? QByteArray() : QByteArray("Exif\0\0", 6) + tiff);
        if (heifHasOwnTransform(bytes))
            exif.orientation = 1;
        return exif;
    }
    case PhotoFormat::Unknown:
        break;
    }
    return {};
}

QImage decodePhoto(const QByteArray &bytes, const QSize &fitInto, QString *error)
{
    const PhotoFormat format = photoFormatOf(bytes);
    if (format == PhotoFormat::Unknown) {
        if (error)
            *error = QStringLiteral("unknown format");
        return {};
    }
    const QSize stored = photoDimensions(bytes, format);
    if (stored.isValid() && qint64(stored.width()) * stored.height() > MaxPhotoPixels) {
        if (error)
            *error = QStringLiteral("too many pixels (%1×%2)").arg(stored.width()).arg(stored.height());
        return {};
    }
    const PhotoExif exif = readPhotoExif(bytes, format);
    if (format == PhotoFormat::Heic) {
        QImage image = decodeHeif(bytes, error);
        if (image.isNull())
            return image;
        // Scaled first: turning a small image is cheaper.
        const QSize box = fitInto.isValid() && swapsSides(exif.orientation) ? fitInto.transposed() : fitInto;
        return upright(fitted(image, box), exif.orientation);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format == PhotoFormat::Jpeg ? "jpeg" : "png");
    reader.setAutoTransform(false);  // turned by our own reading of the EXIF data, the same for every format
    if (fitInto.isValid() && stored.isValid()) {
        const QSize box = swapsSides(exif.orientation) ? fitInto.transposed() : fitInto;
        if (stored.width() > box.width() || stored.height() > box.height())
            reader.setScaledSize(stored.scaled(box, Qt::KeepAspectRatio));  // JPEG decodes scaled, much faster
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return image;
    }
    return upright(image, exif.orientation);
}

QString photoHash(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString photoTimeText(const QDateTime &taken, bool fromFile)
{
    if (!taken.isValid())
        return QString();
    const QString text = taken.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    return fromFile ? text + QStringLiteral("（ファイルの日時）") : text;
}

PhotoLoad photoFromBytes(const QByteArray &bytes, const QString &fileName, const QDateTime &fileTime)
{
    PhotoLoad load;
    if (bytes.size() > MaxPhotoBytes) {
        load.refusal = QStringLiteral("「%1」は大きすぎます（%2 MB）。30 MB までの写真を追加できます。")
                           .arg(fileName)
                           .arg(double(bytes.size()) / (1024.0 * 1024.0), 0, 'f', 1);
        return load;
    }
    const PhotoFormat format = photoFormatOf(bytes);
    if (format == PhotoFormat::Unknown) {
        load.refusal = QStringLiteral("「%1」は写真（JPEG、PNG、HEIC）ではありません。").arg(fileName);
        return load;
    }
    // The header tells the size: a picture too large is refused before it costs anything.
    const QSize stored = photoDimensions(bytes, format);
    if (stored.isValid() && qint64(stored.width()) * stored.height() > MaxPhotoPixels) {
        load.refusal = QStringLiteral("「%1」は画素数が多すぎます（%2×%3）。%4万画素までの写真を追加できます。")
                           .arg(fileName)
                           .arg(stored.width())
                           .arg(stored.height())
                           .arg(MaxPhotoPixels / 10000);
        return load;
    }
    if (stored.isValid() && !photoComplete(bytes, format)) {
        load.refusal =
            QStringLiteral("「%1」は途中で切れているため読めません。写真のファイルをもう一度選んでください。")
                .arg(fileName);
        return load;
    }
    QString error;
    const QImage thumb = decodePhoto(bytes, QSize(ThumbnailSide, ThumbnailSide), &error);
    if (thumb.isNull()) {
        load.refusal = QStringLiteral("「%1」は壊れているため読めません。\n詳細: %2").arg(fileName, error);
        return load;
    }
    PhotoFile photo;
    photo.fileName = fileName;
    photo.bytes = bytes;
    photo.format = format;
    photo.hash = photoHash(bytes);
    const PhotoExif exif = readPhotoExif(bytes, format);
    photo.takenAt = exif.taken.isValid() ? exif.taken : fileTime;
    photo.takenFromFile = !exif.taken.isValid();
    QBuffer out(&photo.thumbnail);
    out.open(QIODevice::WriteOnly);
    thumb.convertToFormat(QImage::Format_RGB32).save(&out, "JPEG", 85);
    load.photo = std::move(photo);
    return load;
}

PhotoLoad loadPhotoFile(const QString &path)
{
    const QFileInfo info(path);
    PhotoLoad load;
    if (info.size() > MaxPhotoBytes) {
        // Not read at all: the size alone refuses it.
        load.refusal = QStringLiteral("「%1」は大きすぎます（%2 MB）。30 MB までの写真を追加できます。")
                           .arg(info.fileName())
                           .arg(double(info.size()) / (1024.0 * 1024.0), 0, 'f', 1);
        return load;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.refusal = QStringLiteral("「%1」を読めません。\n詳細: %2").arg(info.fileName(), file.errorString());
        return load;
    }
    const QByteArray bytes = file.readAll();
    // Whole seconds, as an EXIF time is.
    QDateTime fileTime = info.lastModified().toLocalTime();
    fileTime = fileTime.addMSecs(-fileTime.time().msec());
    return photoFromBytes(bytes, info.fileName(), fileTime);
}
