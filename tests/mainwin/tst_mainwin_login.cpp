// The login window against the real server: acceptance, every refusal the
// server can give, the attempt limit and both time-outs.
#include "Envelope.h"
#include "ProtocolCodes.h"
#include "TLocalOptions.h"
#include "TLoginContext.h"
#include "TMainWindowFixture.h"
#include "TMessageBoxCatcher.h"
#include "TServerProcess.h"
#include "TServerTest.h"
#include "TTestPeer.h"
#include "TTestUser.h"
#include "TVrxAppClient.h"
#include "TfrmLogin.h"

#include "TVrxClient.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

// Qt Test runs initTestCase once before the other private slots, so every test here talks to the
// one server process in FServer. The fixture and the message box catcher are locals of each test,
// so each test starts with its own window.
class TstMainwinLogin : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and shared by all tests, including every refusal row.
    TServerProcess FServer;
    // The correct password of the demo accounts; refusal rows that give a null password fall back
    // to it.
    const QString FPassword = QString::fromLatin1(TServerProcess::DemoPassword);

private slots:
    void initTestCase()
    {
        KV_REQUIRE_DATABASE();
        // Start reports failure as a non-empty text, which QVERIFY2 prints as the reason.
        const QString error = FServer.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Sets UseFlag to 0 for kh03 in the server's database, so kh03 is the restricted account
        // that the "login not allowed" row expects.
        QSqlQuery(FServer.Db())
            .exec(QStringLiteral("update t_operator set UseFlag = 0 where OperID = 'kh03'"));
    }

    void acceptedLoginClosesTheWindowAndKeepsTheAccount()
    {
        // Any message box during a good login is a failure; the caught lines are printed to show
        // which one appeared.
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(QStringLiteral("kh01"), FPassword));
        // A null login form means the window closed after acceptance.
        QVERIFY(!client.Main().LoginForm());
        QCOMPARE(client.Main().StatusPanel(1), QStringLiteral("账号：kh01"));
        // kh01 must come out as user type 1, and TLocalOptions over the fixture's paths must keep
        // the account name.
        QCOMPARE(LoginContext().CurOperID, QStringLiteral("kh01"));
        QCOMPARE(LoginContext().CurUserType, 1);
        QCOMPARE(TLocalOptions(client.Paths()).User(), QStringLiteral("kh01"));
        QVERIFY2(watcher.Boxes.isEmpty(), qPrintable(watcher.Lines().join(u'\n')));
    }

    // A null password column means the correct password. So the last two rows are refused for the
    // account's state, not for what was typed.
    void refusals_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("loggedInElsewhere");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "kh02"
                                        << "not-the-password" << false << "提示|用户名或密码错误！";
        QTest::newRow("unknown account") << "nobody"
                                         << "x" << false << "提示|用户名或密码错误！";
        QTest::newRow("login not allowed")
            << "kh03" << QString() << false << "提示|该账号已被限制登录，请联系您的财富顾问！";
        QTest::newRow("already logged in") << "kh02" << QString() << true << "提示|该帐号已经登录！";
    }

    void refusals()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, loggedInElsewhere);
        QFETCH(QString, message);
        // Holds a second session for the same account while the window logs in. Login returning 0
        // counts as success, and the unique_ptr keeps that session alive until the row ends.
        std::unique_ptr<TTestUser> other;
        if (loggedInElsewhere) {
            other = std::make_unique<TTestUser>(FServer, account);
            QCOMPARE(other->Login(), 0);
        }
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        // isNull, not isEmpty: only QString() switches to FPassword, while an empty but non-null
        // string would be sent as typed.
        client.SubmitLogin(account, password.isNull() ? FPassword : password);
        // WaitFor matches a caught box by its "title|text" line; on failure all caught lines are
        // printed.
        QVERIFY2(watcher.WaitFor(message), qPrintable(watcher.Lines().join(u'\n')));
        TfrmLogin* login = client.Main().LoginForm();
        QVERIFY(login);
        // One refusal counts as exactly one attempt. The form is then ready for another try:
        // button enabled, no longer waiting.
        QCOMPARE(login->TryTimes(), 1);
        QVERIFY(login->BtnLogin->isEnabled());
        QVERIFY(!login->IsWaiting());
        QCOMPARE(login->LbState->text(), QStringLiteral("验证失败，请重新输入帐号或密码！"));
        // What was typed stays for the next try.
        QCOMPARE(login->edUserName->text(), account);
        // A refusal must not finish the login flow, so the window stays open.
        QVERIFY(!client.LoginFinished());
    }

    void theFourthRefusalEndsTheLogin()
    {
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        // Three refusals in a row. Each one waits up to 10 s for its box (counts 1, 2, 3), then
        // waits for the button to be enabled again before the next submit.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            client.SubmitLogin(QStringLiteral("kh02"), QStringLiteral("wrong"));
            QTRY_COMPARE_WITH_TIMEOUT(watcher.Boxes.size(), attempt, 10000);
            QVERIFY(client.Main().LoginForm());
            QTRY_VERIFY(client.Main().LoginForm()->BtnLogin->isEnabled());
        }
        QCOMPARE(client.Main().LoginForm()->TryTimes(), 3);
        // The fourth refusal ends the login with five boxes in all: four of the usual refusal text
        // and, last, the exit notice for too many wrong passwords.
        client.SubmitLogin(QStringLiteral("kh02"), QStringLiteral("wrong"));
        QTRY_VERIFY_WITH_TIMEOUT(client.LoginFinished(), 10000);
        QVERIFY(!client.LoggedIn());
        QCOMPARE(watcher.Boxes.size(), 5);
        QCOMPARE(watcher.Lines().at(3), QStringLiteral("提示|用户名或密码错误！"));
        QCOMPARE(watcher.Lines().at(4), QStringLiteral("提示|你密码错误的次数超过了三次，系统将自动退出！"));
    }

    void emptyFieldsAreRefusedBeforeAnythingIsSent()
    {
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        TfrmLogin* login = client.Main().OpenLoginForm();
        // An account of blanks only counts as empty, so the check trims first. Return in the
        // password field submits like the button.
        login->edUserName->setText(QStringLiteral("   "));
        login->edPassword->setText(QStringLiteral("x"));
        QTest::keyClick(login->edPassword, Qt::Key_Return);
        QVERIFY(watcher.WaitFor(QStringLiteral("提示|帐号不能为空！")));
        login->edUserName->setText(QStringLiteral("kh01"));
        // The same rule holds for a password of a single blank.
        login->edPassword->setText(QStringLiteral(" "));
        login->BtnLogin->click();
        QVERIFY(watcher.WaitFor(QStringLiteral("提示|密码不能为空！")));
        QVERIFY(!login->IsWaiting());
        // Neither check may reach the network: the form is not waiting and no connection was
        // opened.
        QVERIFY(!client.Main().AppClient().Transport().Connected());
    }

    void aServerThatNeverAnswersTimesOutAfterTenSeconds()
    {
        // This peer takes the connection and reads packets but never replies.
        TTestPeer silent;
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        client.SetServerPort(silent.Port());
        client.SubmitLogin(QStringLiteral("kh01"), FPassword);
        QVERIFY(silent.WaitForPackets(1));
        TfrmLogin* login = client.Main().LoginForm();
        login->TmrTimeOut.stop(); // the test ticks the seconds itself
        // Ticks 1 to FirstTimeOut-1 must show nothing, and only the FirstTimeOut-th tick raises
        // the time-out box. The limit is therefore counted in ticks, not wall time.
        for (int second = 1; second < TfrmLogin::FirstTimeOut; ++second)
            login->TimeOutTick();
        QVERIFY(watcher.Boxes.isEmpty());
        login->TimeOutTick();
        QVERIFY(watcher.WaitFor(QStringLiteral("提示|登录超时，请重试！")));
        // After the time-out the client flags IsTimeOut, re-enables the button, leaves TryTimes at
        // 0 and closes the connection, which the peer sees.
        QVERIFY(client.Main().AppClient().IsTimeOut());
        QVERIFY(login->BtnLogin->isEnabled());
        QCOMPARE(login->TryTimes(), 0); // a time-out is no failed attempt
        QVERIFY(silent.WaitForClose());
    }

    void aFriendListThatNeverComesTimesOutAfterSixtySeconds()
    {
        // This peer answers the login once and then stays silent, so the second, longer countdown
        // is the one that runs out.
        TTestPeer peer;
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        client.SetServerPort(peer.Port());
        client.SubmitLogin(QStringLiteral("kh01"), FPassword);
        QVERIFY(peer.WaitForPackets(1));
        TfrmLogin* login = client.Main().LoginForm();
        login->TmrTimeOut.stop();
        // A hand-built PC_Login reply with errorid 0 accepts kh01 as user type 1. The form then
        // resets its countdown to AcceptedTimeOut and shows the download state text.
        peer.SendPacket(BuildEnvelope(PC_Login, u"{\"errorid\":0,\"userid\":\"kh01\",\"usertype\":1}"));
        // QTRY, because the reply is handled through the event loop, not inside SendPacket.
        QTRY_COMPARE(login->TimeSeconds(), TfrmLogin::AcceptedTimeOut);
        QCOMPARE(login->LbState->text(), QStringLiteral("验证成功，正在下载网络数据......"));
        // The same tick counting as the first time-out, now against AcceptedTimeOut.
        for (int second = 1; second < TfrmLogin::AcceptedTimeOut; ++second)
            login->TimeOutTick();
        QVERIFY(watcher.Boxes.isEmpty());
        login->TimeOutTick();
        QVERIFY(watcher.WaitFor(QStringLiteral("提示|登录超时，请重试！")));
        QVERIFY(login->BtnLogin->isEnabled());
        // A time-out after acceptance still leaves the login unfinished and the form usable for a
        // fresh try.
        QVERIFY(!client.LoginFinished());
        // The user may log in again, now against the real server.
        client.SetServerPort(FServer.Port());
        QVERIFY(client.Login(QStringLiteral("kh01"), FPassword));
    }
};

QTEST_MAIN(TstMainwinLogin)
#include "tst_mainwin_login.moc"
