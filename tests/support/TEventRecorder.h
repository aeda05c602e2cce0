#pragma once

#include "TVrxAppClient.h"

#include <QStringList>

// Installs a handler on every event of an application client and writes each
// event, with its arguments, as one line "Event|arg|arg...".
class TEventRecorder
{
public:
    explicit TEventRecorder(TVrxAppClient& client);

    // Waits until an event line starting with prefix has arrived; the first such line, or empty.
    QString WaitFor(const QString& prefix, int timeoutMs = 5000) const;
    // The event lines starting with prefix that have arrived so far.
    QStringList Matching(const QString& prefix) const;

    QStringList Events;
    // Friend-list size seen by the last OnAddUserToImUserList.
    int FriendCountInHandler = -1;
};
