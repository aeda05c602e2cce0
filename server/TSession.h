#pragma once

#include "TAccount.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>

// What the server knows about one connection: the authenticated account once
// logged in, the rooms it is in and its traffic bookkeeping.
struct TSession
{
    bool LoggedIn = false;
    bool Announced = false; // sent 10001: wants room-list changes
    TAccount Account;
    QSet<QString> Friends; // lower-case IDs of the accounts this user sees
    QSet<int> Rooms;
    bool AllowDisturb = true;
    qint64 LoginLogId = 0;
    qint64 LastActivityMs = 0; // server clock of the last packet received
    qint64 LoginAtMs = 0;
    // Flood control: a token bucket refilled at the configured rate.
    double FloodTokens = 0;
    qint64 FloodCheckedMs = 0;
    qint64 FloodRefusedSinceMs = -1; // refused without recovering since then

    QString UserKey() const { return Account.OperID.toLower(); }
};
