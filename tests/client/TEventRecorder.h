#pragma once

#include "TVrxAppClient.h"

#include <QStringList>

// Installs a handler on every event of an application client and writes each
// event, with its arguments, as one line "Event|arg|arg...".
class TEventRecorder
{
public:
    explicit TEventRecorder(TVrxAppClient& client);

    QStringList Events;
    // Friend-list size seen by the last OnAddUserToImUserList.
    int FriendCountInHandler = -1;
};
