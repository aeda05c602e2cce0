/*
 * Paints the contact tree's 16×16 icons at run time instead of loading files. Head draws a face
 * circle above a rounded body in two given colours, Group draws a rounded box with a small tab,
 * and Make maps indexes 0 to 4 onto them. Icon builds all five once and returns copies.
 */
#include "ContactImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ContactImages {

namespace {

QPixmap Head(const QColor& Face, const QColor& Body)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Body);
    painter.drawRoundedRect(QRectF(2, 9, 12, 7), 3, 3);
    painter.setBrush(Face);
    painter.drawEllipse(QRectF(4, 1, 8, 8));
    return pixmap;
}

QPixmap Group()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x2f, 0x5f, 0x9f));
    painter.setBrush(QColor(0xff, 0xd8, 0x6a));
    painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 2, 2);
    painter.drawRect(QRectF(1.5, 2.5, 6, 2));
    return pixmap;
}

QIcon Make(int Index)
{
    switch (Index) {
    case 0:
        return QIcon(Head(QColor(0xff, 0xcc, 0x99), QColor(0x2a, 0x6c, 0xd6)));
    case 1:
        return QIcon(Head(QColor(0xff, 0xcc, 0x99), QColor(0xe0, 0x4f, 0x8a)));
    case 2:
        return QIcon(Head(QColor(0xc8, 0xc8, 0xc8), QColor(0x8a, 0x8a, 0x8a)));
    case 3:
        return QIcon(Head(QColor(0xc8, 0xc8, 0xc8), QColor(0xa8, 0x90, 0x9a)));
    default:
        return QIcon(Group());
    }
}

} // namespace

QIcon Icon(int Index)
{
    // Drawn once each: the tree asks for them for every node.
    static const QIcon icons[] = {Make(0), Make(1), Make(2), Make(3), Make(4)};
    // Any index outside 0 to 4 gets the group picture, e.g. Icon(-1) or Icon(7) returns icons[4].
    // The order matches TContactTree::TImage.
    return Index >= 0 && Index < 5 ? icons[Index] : icons[4];
}

} // namespace ContactImages
