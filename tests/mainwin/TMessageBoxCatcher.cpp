/*
 * Answers message boxes from a 10 ms timer that scans the top-level widgets. Each visible
 * QMessageBox not yet marked with the kvAnswered property has its title, text and icon appended to
 * Boxes, and is then answered with the SetAnswer button, else its default button, else done(Ok).
 * Because the timer also fires inside a box's own modal loop, a test can check Boxes right after
 * the click that opened the box.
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
        if (!box || !box->isVisible() || box->property("kvAnswered").toBool())
            continue;
        // Marked before it is answered, because a box can stay visible until a later tick and must
        // not be counted twice.
        box->setProperty("kvAnswered", true);
        Boxes.append({box->windowTitle(), box->text(), box->icon()});
        // NoButton means no answer was chosen; a chosen button the box lacks also gives null and
        // falls back.
        QAbstractButton* button = FAnswer != QMessageBox::NoButton ? box->button(FAnswer) : nullptr;
        if (!button)
            button = box->defaultButton();
        if (button)
            button->click();
        else
            box->done(QMessageBox::Ok);
    }
}

bool TMessageBoxCatcher::WaitForBoxes(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return Boxes.size() >= count; }, timeoutMs);
}

bool TMessageBoxCatcher::WaitFor(const QString& Text, int timeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            const QStringList lines = Lines();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString& line) { return line.contains(Text); });
        },
        timeoutMs);
}

TMessageBoxCatcher::TBox TMessageBoxCatcher::Single() const
{
    return Boxes.size() == 1 ? Boxes.first() : TBox();
}

QStringList TMessageBoxCatcher::Lines() const
{
    QStringList lines;
    for (const TBox& box : Boxes)
        lines.append(box.Title + u'|' + box.Text);
    return lines;
}
