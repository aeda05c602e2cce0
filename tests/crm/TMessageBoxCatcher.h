#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

// Answers every message box the code under test shows (with its default button)
// and keeps what each one said, so modal boxes never stop a test.
class TMessageBoxCatcher : public QObject
{
    Q_OBJECT

public:
    struct TBox
    {
        QString Title;
        QString Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
    };

    TMessageBoxCatcher();

    bool WaitForBoxes(int count, int timeoutMs = 5000) const;
    // The only box caught so far; an empty one when there was not exactly one.
    TBox Single() const;

    QList<TBox> Boxes;

private:
    void Poll();

    QTimer FTimer;
};
