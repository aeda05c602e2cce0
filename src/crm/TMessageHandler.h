#pragma once

#include <QObject>

class QTableView;
class QWheelEvent;
class QWidget;

// The application-wide key hook of the CRM forms: once installed, Enter (Return
// or the keypad's Enter) in an edit box, a combo box, a check box, a radio button
// or a memo marked as a field memo moves the focus to the next control, as Tab
// does. The mouse wheel over a grid never scrolls it: when the grid has the
// focus it moves the current row one up or down instead. The hook stays
// installed until the program ends.
class TMessageHandler : public QObject
{
    Q_OBJECT

public:
    // Installs the hook on the application once; later calls do nothing.
    static void Install();
    static bool IsInstalled();
    // A plain-text or rich-text edit holding one field of a record: Enter leaves
    // it instead of starting a new line. Other memos keep their Enter.
    static void SetFieldMemo(QWidget* Memo, bool IsFieldMemo = true);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    explicit TMessageHandler(QObject* Parent);

    static bool TakesEnterAsTab(const QWidget* Widget);
    static QTableView* GridUnderWheel(QObject* Watched);
    static void MoveGridByWheel(QTableView* Grid, const QWheelEvent* Wheel);
};
