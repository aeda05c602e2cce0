/*
 * A 10 ms timer scans the top-level widgets for visible message boxes and records each one's
 * title, text and icon. It answers each box with its default button, or done(Ok) when it has none.
 * WaitForBoxes runs the event loop until enough boxes have been recorded.
 */
#include "TMessageBoxCatcher.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

TMessageBoxCatcher::TMessageBoxCatcher()
{
    connect(&FTimer, &QTimer::timeout, this, &TMessageBoxCatcher::Poll);
    FTimer.start(10);
}

void TMessageBoxCatcher::Poll()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        Boxes.append({box->windowTitle(), box->text(), box->icon()});
        if (QPushButton* button = box->defaultButton())
            button->click();
        else
            box->done(QMessageBox::Ok);
    }
}

bool TMessageBoxCatcher::WaitForBoxes(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return Boxes.size() >= count; }, timeoutMs);
}

TMessageBoxCatcher::TBox TMessageBoxCatcher::Single() const
{
    return Boxes.size() == 1 ? Boxes.first() : TBox();
}
