// Start-up of the client's main window, in this process, as the client's main()
// does it (the real binary could only tell when its login window is painted
// with a change to the client):
//  - login window: from the first statement of main(), and apart from that
//    from the start of the data module and main window, until the login
//    window's first paint event. The latter includes making the program folder
//    (a 36 KB archive template copied, two ini files written). Measured once,
//    before anything else in the process: a second one would be warm.
//  - after the login: kf01 of a real kestrovan-server, seeing 2,000 contacts in
//    4 groups, logs in through the login window. Timed from the moment the login
//    answer (10018) reaches the client's router until the contact tree's viewport
//    gets its first paint event, with the friend list (10021) requested,
//    received and handled, the main window shown as main() shows it once the
//    login window has closed, and its contact pane opened at once with the
//    " 显示客服" button (the pane starts hidden).
//  - baseline: a bare QTreeWidget of the same size filled with the same rows,
//    texts and pictures, shown and painted once.
// The login and the baseline: median of 5 rounds, a new client each round.
#include "BenchClient.h"
#include "ClientApplication.h"
#include "TContactTree.h"
#include "TMainWindowFixture.h"
#include "TServerProcess.h"
#include "TVrxAppClient.h"
#include "TVrxClient.h"
#include "TfrmLogin.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace BenchClient;

namespace {

constexpr int Rounds = 5;

[[noreturn]] void Fail(const QString& Text)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(Text));
    std::exit(1);
}

struct TLoginWindow
{
    double SinceMainMs = 0;
    double SinceClientMs = 0;
};

TLoginWindow MeasureLoginWindow(const TServerProcess& Server, TClock::time_point MainStart)
{
    // The window is made and shown inside OpenLoginForm, so it is caught
    // application-wide.
    TFirstPaint painted([](QObject* Object) { return qobject_cast<TfrmLogin*>(Object) != nullptr; });
    const TClock::time_point start = TClock::now();
    auto client = std::make_unique<TMainWindowFixture>(Server);
    QPointer<TfrmLogin> login = client->Main().OpenLoginForm();
    if (!painted.Wait())
        Fail(QStringLiteral("the login window was never painted"));
    const TLoginWindow figures{Ms(MainStart, painted.At()), Ms(start, painted.At())};
    login->close();
    WaitUntil([&login] { return !login; });
    return figures;
}

struct TLogin
{
    double ListArrivedMs = 0; // login answer -> friend list reaches the router
    double ListHandledMs = 0; // the friend list's handling
    double ShownMs = 0;       // handled -> tree painted
    double TotalMs = 0;       // login answer -> tree painted
    TTreeRows Rows;
    QSize TreeSize;
};

TLogin MeasureLogin(const TServerProcess& Server)
{
    TMainWindowFixture client(Server);
    TfrmMain& main = client.Main();
    TVrxAppClient& app = main.AppClient();
    QPointer<TfrmLogin> login = main.OpenLoginForm();

    // The client's own router, with the arrival of the login answer and of the
    // friend list noted: the answer leaves the login window saying so, the
    // friend list closes it.
    const QString accepted = QStringLiteral("验证成功，正在下载网络数据......");
    std::optional<TClock::time_point> answerAt, listAt, handledAt;
    app.Transport().SetOnReceiveDataSuccessEvent([&](const QString& Text) {
        const TClock::time_point at = TClock::now();
        app.HandleReceivedData(Text);
        if (!answerAt && login && login->LbState->text() == accepted)
            answerAt = at;
        else if (answerAt && !listAt && client.LoginFinished()) {
            listAt = at;
            handledAt = TClock::now();
        }
    });

    client.SubmitLogin(QString::fromUtf16(StaffAccount), QString::fromLatin1(TServerProcess::DemoPassword));
    if (!WaitUntil([&client] { return client.LoginFinished(); }) || !client.LoggedIn() || !answerAt ||
        !listAt)
        Fail(QStringLiteral("kf01 could not log in"));

    TContactTree* tree = main.ContactTree();
    TFirstPaint painted(tree->viewport());
    main.FinishStartup();
    main.showMaximized();
    main.MenuAction(QStringLiteral(" 显示客服"))->trigger();
    if (!painted.Wait())
        Fail(QStringLiteral("the contact tree was never painted"));

    TLogin figures;
    figures.ListArrivedMs = Ms(*answerAt, *listAt);
    figures.ListHandledMs = Ms(*listAt, *handledAt);
    figures.ShownMs = Ms(*handledAt, painted.At());
    figures.TotalMs = Ms(*answerAt, painted.At());
    figures.Rows = TTreeRows::Of(*tree);
    figures.TreeSize = tree->size();
    if (figures.Rows.Groups.size() != 4 || figures.Rows.ChildCount() != ContactCount)
        Fail(QStringLiteral("the tree holds %1 groups and %2 contacts")
                 .arg(figures.Rows.Groups.size())
                 .arg(figures.Rows.ChildCount()));
    return figures;
}

double MeasureBaseline(const TTreeRows& Rows, QSize Size)
{
    const TClock::time_point start = TClock::now();
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    tree.resize(Size);
    Rows.Fill(tree);
    TFirstPaint painted(tree.viewport());
    tree.show();
    if (!painted.Wait())
        Fail(QStringLiteral("the bare tree was never painted"));
    return Ms(start, painted.At());
}

} // namespace

int main(int argc, char** argv)
{
    const TClock::time_point mainStart = TClock::now();
    PrepareEnvironment();
    QApplication app(argc, argv);
    SetUpClientApplication();

    // The login window does not connect: the server can wait.
    TServerProcess server;
    const TLoginWindow window = MeasureLoginWindow(server, mainStart);

    const QString error = StartServer(server);
    if (!error.isEmpty())
        Fail(error);
    std::vector<double> arrived, handled, shown, total, baseline;
    for (int round = 0; round < Rounds; ++round) {
        const TLogin login = MeasureLogin(server);
        arrived.push_back(login.ListArrivedMs);
        handled.push_back(login.ListHandledMs);
        shown.push_back(login.ShownMs);
        total.push_back(login.TotalMs);
        baseline.push_back(MeasureBaseline(login.Rows, login.TreeSize));
    }

    std::printf(
        "bench_startup: kf01 with %d contacts in 4 groups; login window once, the rest median of %d\n",
        ContactCount, Rounds);
    std::printf("login window painted, since main()     : %8.1f ms  (QApplication included)\n",
                window.SinceMainMs);
    std::printf(
        "login window painted, since the client : %8.1f ms  (data module, main window, login window)\n",
        window.SinceClientMs);
    std::printf("login answer -> friend list received   : %8.1f ms  (10021 asked, read and sent back)\n",
                Median(arrived));
    std::printf("friend list handled                    : %8.1f ms  (parsed, %d nodes, welcome pop-up)\n",
                Median(handled), ContactCount);
    std::printf("handled -> tree painted                : %8.1f ms  (FinishStartup, shown, pane opened)\n",
                Median(shown));
    std::printf("login answer -> tree painted           : %8.1f ms\n", Median(total));
    std::printf("baseline bare QTreeWidget, same rows   : %8.1f ms  (filled, shown, painted)\n",
                Median(baseline));
    std::printf("ratio tree/baseline                    : %8.2f     (goal < 3)\n",
                Median(total) / Median(baseline));
    return 0;
}
