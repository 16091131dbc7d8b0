#include "common/app_icon.h"

#include <QPainter>
#include <QPainterPath>

QImage drawAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // Background: a rounded square in the blue of a site office's forms.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // The report sheet with its ruled lines.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14, 16, 36, 42), 3, 3);
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xbc), 2.4, Qt::SolidLine, Qt::RoundCap));
    for (double y : {32.0, 39.0, 46.0})
        p.drawLine(QPointF(20, y), QPointF(44, y));
    p.drawLine(QPointF(20, 53), QPointF(34, 53));

    // The helmet: a dome and its brim, in safety orange.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0x8c, 0x1a));
    QPainterPath dome;
    dome.moveTo(19, 24);
    dome.arcTo(QRectF(19, 6, 26, 36), 180, -180);
    dome.closeSubpath();
    p.drawPath(dome);
    p.drawRoundedRect(QRectF(14, 22, 36, 5), 2.5, 2.5);
    p.setBrush(QColor(0xff, 0xb3, 0x4d));
    p.drawRect(QRectF(30.5, 8, 3, 15));
    return image;
}
