#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers the message boxes a window shows while a test drives it, and keeps
// what they said as "title|text" lines.
class TModalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TModalWatcher(QObject* Parent = nullptr);

    // The button pressed on a question; OK boxes are always confirmed.
    void SetAnswer(QMessageBox::StandardButton Answer) { FAnswer = Answer; }
    QStringList Messages;
    // Waits until a box whose line contains Text has been answered.
    bool WaitFor(const QString& Text, int TimeoutMs = 10000) const;

private:
    void Poll();

    QTimer FTimer;
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;
};
