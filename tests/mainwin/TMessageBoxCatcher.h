#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers every message box the code under test shows and keeps what each one
// said, so modal boxes never stop a test. Questions get the chosen answer;
// every other box its default button.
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

    void SetAnswer(QMessageBox::StandardButton Answer) { FAnswer = Answer; }
    bool WaitForBoxes(int count, int timeoutMs = 5000) const;
    // Waits until a box whose "title|text" line contains Text was answered.
    bool WaitFor(const QString& Text, int timeoutMs = 10000) const;
    // The only box caught so far; an empty one when there was not exactly one.
    TBox Single() const;
    // "title|text" of each box, oldest first.
    QStringList Lines() const;

    QList<TBox> Boxes;

private:
    void Poll();

    QTimer FTimer;
    QMessageBox::StandardButton FAnswer = QMessageBox::NoButton;
};
