/*
 * Sets the application's name and display name, keeps the event loop running when the last window
 * closes, and puts two CJK-capable families after the current font family.
 */
#include "ClientApplication.h"

#include <QApplication>
#include <QFont>

void SetUpClientApplication()
{
    QApplication::setApplicationName(QStringLiteral("青禾远帆 砺锋一号"));
    QApplication::setApplicationDisplayName(QStringLiteral("青禾远帆 砺锋一号"));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font = QApplication::font();
    font.setFamilies(
        {font.family(), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
}
