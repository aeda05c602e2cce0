#include "TMessageHandler.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QWheelEvent>

namespace {

const char* const FieldMemoProperty = "kvFieldMemo";

QPointer<TMessageHandler>& Instance()
{
    static QPointer<TMessageHandler> instance;
    return instance;
}

} // namespace

TMessageHandler::TMessageHandler(QObject* Parent) : QObject(Parent) {}

void TMessageHandler::Install()
{
    if (Instance() || !qApp)
        return;
    // Owned by the application, so it lives exactly as long.
    Instance() = new TMessageHandler(qApp);
    qApp->installEventFilter(Instance());
}

bool TMessageHandler::IsInstalled()
{
    return !Instance().isNull();
}

void TMessageHandler::SetFieldMemo(QWidget* Memo, bool IsFieldMemo)
{
    if (Memo)
        Memo->setProperty(FieldMemoProperty, IsFieldMemo);
}

bool TMessageHandler::TakesEnterAsTab(const QWidget* Widget)
{
    if (qobject_cast<const QLineEdit*>(Widget) || qobject_cast<const QComboBox*>(Widget) ||
        qobject_cast<const QCheckBox*>(Widget) || qobject_cast<const QRadioButton*>(Widget))
        return true;
    if (qobject_cast<const QPlainTextEdit*>(Widget) || qobject_cast<const QTextEdit*>(Widget))
        return Widget->property(FieldMemoProperty).toBool();
    return false;
}

QTableView* TMessageHandler::GridUnderWheel(QObject* Watched)
{
    // The wheel reaches a grid's viewport first, then the grid itself; act at the first.
    if (auto* grid = qobject_cast<QTableView*>(Watched))
        return grid;
    auto* viewport = qobject_cast<QWidget*>(Watched);
    auto* grid = viewport ? qobject_cast<QTableView*>(viewport->parentWidget()) : nullptr;
    return grid && grid->viewport() == viewport ? grid : nullptr;
}

void TMessageHandler::MoveGridByWheel(QTableView* Grid, const QWheelEvent* Wheel)
{
    if (!Grid->hasFocus())
        return;
    // Touchpads send scroll-phase events without a delta; those move nothing.
    const int delta = Wheel->angleDelta().y();
    if (delta == 0 && Wheel->phase() != Qt::NoScrollPhase)
        return;
    QKeyEvent step(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(Grid, &step);
}

bool TMessageHandler::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Wheel) {
        QTableView* grid = GridUnderWheel(Watched);
        if (!grid)
            return false;
        MoveGridByWheel(grid, static_cast<QWheelEvent*>(Event));
        return true;
    }
    if (Event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // A key press reaches the window before the focus widget; act once, at the widget.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || Watched != focus || !TakesEnterAsTab(focus))
        return false;
    // Given to the window, a Tab moves the focus even from a memo that would
    // otherwise insert a tab character.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus->window(), &tab);
    return true;
}
