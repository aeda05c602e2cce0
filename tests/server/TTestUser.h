#pragma once

#include "TEventRecorder.h"
#include "TPathInfo.h"
#include "TVrxAppClient.h"

#include <QTemporaryDir>

#include <memory>

class TServerProcess;

// One logged-in user of the real server: an application client with its own
// program folder and every event recorded.
class TTestUser
{
public:
    TTestUser(const TServerProcess& server, const QString& userId, const QString& password = QString());

    // Logs in and waits for the answer; the errorid received (-1 on time-out).
    int Login();
    // Logs in, announces to the room service and waits for the room list.
    bool LoginAndConnect();
    bool EnterRoom(int roomId, const QString& password = QString());

    TVrxAppClient& Client() { return *FClient; }
    TEventRecorder& Recorder() { return *FRecorder; }
    QString WaitFor(const QString& prefix, int timeoutMs = 5000) const
    {
        return FRecorder->WaitFor(prefix, timeoutMs);
    }
    QStringList Matching(const QString& prefix) const { return FRecorder->Matching(prefix); }
    void ClearEvents() { FRecorder->Events.clear(); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TPathInfo> FPaths;
    std::unique_ptr<TVrxAppClient> FClient;
    std::unique_ptr<TEventRecorder> FRecorder;
};
