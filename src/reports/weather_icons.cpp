#include "reports/weather_icons.h"

#include "reports/weather.h"

#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

enum class Sky { Sun, Cloud, Rain, Snow };

Sky skyOf(const QString &word)
{
    if (word == QLatin1String("hare"))
        return Sky::Sun;
    if (word == QLatin1String("ame"))
        return Sky::Rain;
    if (word == QLatin1String("yuki"))
        return Sky::Snow;
    return Sky::Cloud;
}

void drawSun(QPainter &p, const QRectF &r)
{
    const QPointF c = r.center();
    const double u = r.width();
    p.setPen(QPen(QColor(0xF5, 0x7C, 0x00), u * 0.07, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        p.drawLine(c + QPointF(qCos(a), qSin(a)) * u * 0.30, c + QPointF(qCos(a), qSin(a)) * u * 0.45);
    }
    p.setPen(QPen(QColor(0xF5, 0x7C, 0x00), u * 0.04));
    p.setBrush(QColor(0xFF, 0xC1, 0x07));
    p.drawEllipse(c, u * 0.22, u * 0.22);
}

QPainterPath cloudPath(const QRectF &r)
{
    const double w = r.width(), h = r.height();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);  // the parts overlap: one outline around their union
    path.addEllipse(QRectF(r.left() + w * 0.05, r.top() + h * 0.40, w * 0.40, h * 0.36));
    path.addEllipse(QRectF(r.left() + w * 0.25, r.top() + h * 0.22, w * 0.42, h * 0.46));
    path.addEllipse(QRectF(r.left() + w * 0.52, r.top() + h * 0.36, w * 0.42, h * 0.40));
    path.addRoundedRect(QRectF(r.left() + w * 0.18, r.top() + h * 0.52, w * 0.62, h * 0.24), h * 0.1, h * 0.1);
    return path.simplified();
}

void drawCloud(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(0x60, 0x7D, 0x8B), r.width() * 0.04));
    p.setBrush(QColor(0xCF, 0xD8, 0xDC));
    p.drawPath(cloudPath(r));
}

void drawRain(QPainter &p, const QRectF &r)
{
    const double w = r.width(), h = r.height();
    drawCloud(p, r.translated(0, -h * 0.16));
    p.setPen(QPen(QColor(0x15, 0x65, 0xC0), w * 0.07, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const double x = r.left() + w * (0.28 + 0.22 * i);
        p.drawLine(QPointF(x, r.top() + h * 0.70), QPointF(x - w * 0.08, r.top() + h * 0.92));
    }
}

void drawSnow(QPainter &p, const QRectF &r)
{
    const QPointF c = r.center();
    const double u = r.width();
    p.setPen(QPen(QColor(0x03, 0x9B, 0xE5), u * 0.06, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const double a = M_PI / 2 + i * M_PI / 3;
        const QPointF d(qCos(a), qSin(a));
        p.drawLine(c - d * u * 0.40, c + d * u * 0.40);
        // Small branches near both ends.
        for (int end : {-1, 1}) {
            const QPointF tip = c + d * u * 0.26 * end;
            for (int side : {-1, 1}) {
                const double b = a + side * M_PI / 4 + (end < 0 ? M_PI : 0);
                p.drawLine(tip, tip + QPointF(qCos(b), qSin(b)) * u * 0.13);
            }
        }
    }
}

void drawSky(QPainter &p, Sky sky, const QRectF &r)
{
    switch (sky) {
    case Sky::Sun:
        drawSun(p, r);
        break;
    case Sky::Cloud:
        drawCloud(p, r);
        break;
    case Sky::Rain:
        drawRain(p, r);
        break;
    case Sky::Snow:
        drawSnow(p, r);
        break;
    }
}

}  // namespace

QImage drawWeatherIcon(int index, int size)
{
    const QString file = weatherIconFile(index);
    if (file.isEmpty())
        return QImage();
    QString stem = file;
    stem.chop(4);  // ".ico"

    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;

    if (stem.contains(QLatin1String("--"))) {
        // "のち": first weather on the left, an arrow, the second on the right.
        const QStringList words = stem.split(QLatin1String("--"));
        drawSky(p, skyOf(words.at(0)), QRectF(0, s * 0.25, s * 0.5, s * 0.5));
        drawSky(p, skyOf(words.at(1)), QRectF(s * 0.5, s * 0.25, s * 0.5, s * 0.5));
        p.setPen(QPen(QColor(0x42, 0x42, 0x42), s * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0x42, 0x42, 0x42));
        const double y = s * 0.82, x0 = s * 0.36, x1 = s * 0.64;
        p.drawLine(QPointF(x0, y), QPointF(x1 - s * 0.05, y));
        p.drawPolygon(QPolygonF({QPointF(x1, y), QPointF(x1 - s * 0.08, y - s * 0.05),
                                 QPointF(x1 - s * 0.08, y + s * 0.05)}));
    } else if (stem.contains(QLatin1Char('='))) {
        // "時々": first weather top left, a slanted line, the second bottom right.
        const QStringList words = stem.split(QLatin1Char('='));
        drawSky(p, skyOf(words.at(0)), QRectF(0, 0, s * 0.58, s * 0.58));
        drawSky(p, skyOf(words.at(1)), QRectF(s * 0.42, s * 0.42, s * 0.58, s * 0.58));
        p.setPen(QPen(QColor(0x42, 0x42, 0x42), s * 0.04, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.80, s * 0.12), QPointF(s * 0.20, s * 0.88));
    } else {
        drawSky(p, skyOf(stem), QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    }
    p.end();
    return img;
}

bool writeWeatherIcons(const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    for (int i = 0; i < int(weatherItems().size()); ++i) {
        const QString path = QDir(folder).filePath(weatherIconFile(i));
        QImageWriter writer(path, "ico");
        if (!writer.write(drawWeatherIcon(i))) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(path, writer.errorString());
            return false;
        }
    }
    return true;
}
