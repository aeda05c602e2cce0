#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs Handle on the next modal dialog of type T once it is up, so a test can
// drive a dialog that a window opens with exec().
template <typename T> void OnNextModal(QObject* Owner, std::function<void(T*)> Handle)
{
    auto* poll = new QTimer(Owner);
    QObject::connect(poll, &QTimer::timeout, Owner, [poll, Handle] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            Handle(dialog);
        }
    });
    poll->start(10);
}
