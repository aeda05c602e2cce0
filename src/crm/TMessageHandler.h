#pragma once

#include <QObject>

class QWidget;

// The application-wide key hook of the CRM forms: once installed, Enter (Return
// or the keypad's Enter) in an edit box, a combo box, a check box, a radio button
// or a memo marked as a field memo moves the focus to the next control, as Tab
// does. It stays installed until the program ends.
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
};
