/*
 * Polls every 20 ms for visible QMessageBoxes not yet marked with the kvAnswered property, appends
 * each as a "title|text" line to Messages, and clicks the FAnswer button, else Ok, else rejects
 * the box. The mark has the same name that TMessageBoxCatcher sets, so a box either helper has
 * taken is skipped by the other.
 */
#include "TModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

TModalWatcher::TModalWatcher(QObject* Parent) : QObject(Parent)
{
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, &TModalWatcher::Poll);
    FTimer.start();
}

void TModalWatcher::Poll()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible() || box->property("kvAnswered").toBool())
            continue;
        box->setProperty("kvAnswered", true);
        Messages.append(box->windowTitle() + u'|' + box->text());
        QAbstractButton* button = box->button(FAnswer);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
        else
            box->reject();
    }
}

bool TModalWatcher::WaitFor(const QString& Text, int TimeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            return std::any_of(Messages.begin(), Messages.end(),
                               [&](const QString& line) { return line.contains(Text); });
        },
        TimeoutMs);
}
