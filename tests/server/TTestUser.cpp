/*
 * Sets up a client in its own temporary program folder, whose config names the test server's port,
 * and attaches an event recorder. Login, LoginAndConnect and EnterRoom each make a client call and
 * then block until the recorder holds an event with the expected prefix.
 */
#include "TTestUser.h"

#include "TIniFile.h"
#include "TServerProcess.h"

TTestUser::TTestUser(const TServerProcess& server, const QString& userId, const QString& password)
{
    FPaths = std::make_unique<TPathInfo>(FDir.path());
    TIniFile(FPaths->ConfigFile())
        .WriteInteger(QStringLiteral("Server"), QStringLiteral("Port"), server.Port());
    FClient = std::make_unique<TVrxAppClient>(*FPaths);
    FClient->MeInfo.UserId = userId;
    FClient->MeInfo.UserPwd =
        password.isNull() ? QString::fromLatin1(TServerProcess::DemoPassword) : password;
    FRecorder = std::make_unique<TEventRecorder>(*FClient);
}

int TTestUser::Login()
{
    // Cleared first, so an answer to an earlier login is not taken for this one.
    FRecorder->Events.clear();
    FClient->Login();
    const QString answer = FRecorder->WaitFor(QStringLiteral("Login|"), 10000);
    // The answer is recorded as Login|errorid|..., and section 1 extracts the id: Login|0|...
    // gives 0.
    return answer.isEmpty() ? -1 : answer.section(QLatin1Char('|'), 1).toInt();
}

bool TTestUser::LoginAndConnect()
{
    if (Login() != 0 || FRecorder->WaitFor(QStringLiteral("ImFriendList|")).isEmpty())
        return false;
    FClient->Connect();
    return !FRecorder->WaitFor(QStringLiteral("Connect|1")).isEmpty();
}

bool TTestUser::EnterRoom(int roomId, const QString& password)
{
    FClient->EnterRoom(FClient->MeInfo.Deptid, roomId, QString(), password, QString(), QString());
    const QString prefix = QStringLiteral("EnterRoom|%1|").arg(FClient->MeInfo.UserId);
    return !FRecorder->WaitFor(prefix).isEmpty();
}
