/*
 * Paints a blue module with pins and the letters KV, taking its measures as shares of the
 * requested size.
 */
#include "app/ProgramLogo.h"

#include <QPainter>
#include <QPainterPath>

QPixmap ProgramLogo(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content; clearing it also leaves the area around the module
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF body(size * 0.08, size * 0.18, size * 0.84, size * 0.64);
    painter.setPen(QPen(QColor(20, 60, 120), size / 32.0));
    painter.setBrush(QColor(40, 100, 180));
    painter.drawRoundedRect(body, size * 0.08, size * 0.08);

    // Terminal pins along both edges of the module.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 200, 200));
    // The last pin starts at 0.18 + 4 * 0.15 = 0.78 of the width.
    for (int pin = 0; pin < 5; ++pin) {
        const double x = size * (0.18 + pin * 0.15);
        painter.drawRect(QRectF(x, size * 0.08, size * 0.07, size * 0.1));
        painter.drawRect(QRectF(x, size * 0.82, size * 0.07, size * 0.1));
    }

    QFont font;
    font.setBold(true);
    // Whole pixels: a size of 64 gives 21.
    font.setPixelSize(size / 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(body, Qt::AlignCenter, "KV");
    return pixmap;
}
