// A presence storm at the main window: kf01 of a real kestrovan-server, with
// 2,000 contacts and "开启上下线提示" on, gets 1,000 user-state packets (10023)
// for 500 of its customers, each coming online and going offline again. The
// packets go to the client's router (TVrxAppClient::HandleReceivedData) 50 to
// a turn of the event loop, the way socket reads hand them over; each one moves
// a node, recounts the group captions and takes over the presence pop-up.
// Meanwhile a 5 ms timer notes how late it fires. The baseline applies the same
// 1,000 changes to a bare QTreeWidget with the same rows (picture, take and
// reinsert the child) in the same chunks. Both with the customers' group as
// after the login (collapsed) and expanded; events/s is the median of 5
// storms each, the timer's lateness is over the ticks of all 5.
#include "BenchClient.h"
#include "ClientApplication.h"
#include "ContactImages.h"
#include "Envelope.h"
#include "ProtocolCodes.h"
#include "TContactTree.h"
#include "THintNoticeHost.h"
#include "TJsonWriter.h"
#include "TMainWindowFixture.h"
#include "TMeInfo.h"
#include "TServerProcess.h"
#include "TVrxAppClient.h"
#include "TfrmHintNotice.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace BenchClient;

namespace {

constexpr int EventCount = 1000;
constexpr int Chunk = 50;
constexpr int ProbeMs = 5;
constexpr int Rounds = 5;

[[noreturn]] void Fail(const QString& Text)
{
    std::fprintf(stderr, "bench_presence: %s\n", qPrintable(Text));
    std::exit(1);
}

// Event I: bench account I/2 + 1 comes online (even I) or goes offline (odd I).
QString UserOf(int I)
{
    return QStringLiteral("b%1").arg(I / 2 + 1, 4, 10, QLatin1Char('0'));
}

bool OnlineAt(int I)
{
    return I % 2 == 0;
}

QStringList StormPackets()
{
    QStringList packets;
    for (int i = 0; i < EventCount; ++i) {
        const QString user = UserOf(i);
        packets << BuildEnvelope(PC_UserState, TJsonWriter()
                                                   .AddInt("usertype", 1)
                                                   .AddInt("usercountonline", 2 + (i + 1) % 2)
                                                   .AddText("userid", user)
                                                   .AddText("username", user)
                                                   .AddBool("isonline", OnlineAt(i))
                                                   .Text());
    }
    return packets;
}

struct TStorm
{
    double Ms = 0;
    std::vector<double> LatenessMs;
};

TStorm RunStorm(const std::function<void(int)>& Apply)
{
    TStorm storm;
    int next = 0;
    QTimer chunks; // one chunk per turn of the loop
    chunks.setInterval(0);
    QObject::connect(&chunks, &QTimer::timeout, [&] {
        for (const int end = std::min(next + Chunk, EventCount); next < end; ++next)
            Apply(next);
        if (next == EventCount)
            chunks.stop();
    });
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(ProbeMs);
    TClock::time_point due;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const TClock::time_point now = TClock::now();
        storm.LatenessMs.push_back(std::max(0.0, Ms(due, now)));
        due = now + std::chrono::milliseconds(ProbeMs);
    });
    const TClock::time_point start = TClock::now();
    due = start + std::chrono::milliseconds(ProbeMs);
    probe.start();
    chunks.start();
    if (!WaitUntil([&next] { return next == EventCount; }))
        Fail(QStringLiteral("the storm did not end"));
    const TClock::time_point end = TClock::now();
    storm.Ms = Ms(start, end);
    // A tick that was due and is still waiting counts as late as well.
    if (end > due)
        storm.LatenessMs.push_back(Ms(due, end));
    return storm;
}

// The bare tree's node of every contact, by the ID in its text.
QHash<QString, QTreeWidgetItem*> NodesById(const QTreeWidget& Tree)
{
    QHash<QString, QTreeWidgetItem*> nodes;
    for (int g = 0; g < Tree.topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = Tree.topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c) {
            const QString text = group->child(c)->text(0);
            const qsizetype open = text.lastIndexOf(u'[');
            nodes.insert(text.mid(open + 1, text.size() - open - 2), group->child(c));
        }
    }
    return nodes;
}

int TopLevelNotices()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmHintNotice*>(widget) && widget->isVisible())
            ++count;
    return count;
}

// Rates per storm; the timer's lateness of all storms together, since one
// storm gives only a few dozen ticks.
struct TFigures
{
    std::vector<double> Rates, LatenessMs;

    void Add(const TStorm& Storm)
    {
        Rates.push_back(EventCount / (Storm.Ms / 1000));
        LatenessMs.insert(LatenessMs.end(), Storm.LatenessMs.begin(), Storm.LatenessMs.end());
    }
};

} // namespace

int main(int argc, char** argv)
{
    PrepareEnvironment();
    QApplication app(argc, argv);
    SetUpClientApplication();

    TServerProcess server;
    const QString error = StartServer(server);
    if (!error.isEmpty())
        Fail(error);
    TMainWindowFixture client(server);
    if (!client.Login(QString::fromUtf16(StaffAccount), QString::fromLatin1(TServerProcess::DemoPassword)))
        Fail(QStringLiteral("kf01 could not log in"));
    TfrmMain& main = client.Main();
    main.MenuAction(QStringLiteral(" 显示客服"))->trigger();
    main.MenuAction(QStringLiteral("开启上下线提示"))->setChecked(true);
    if (!main.IsOpenMessage())
        Fail(QStringLiteral("presence notices are off"));
    TContactTree* tree = main.ContactTree();
    QTreeWidgetItem* customers = tree->FindGroupNode(1);
    if (!customers || customers->childCount() < EventCount / 2)
        Fail(QStringLiteral("kf01 has too few customers"));
    TVrxAppClient& appClient = main.AppClient();
    const QStringList packets = StormPackets();

    QTreeWidget bare;
    bare.setHeaderHidden(true);
    bare.resize(tree->size());
    TTreeRows::Of(*tree).Fill(bare);
    bare.show();
    const QHash<QString, QTreeWidgetItem*> bareNodes = NodesById(bare);
    const QIcon online = ContactImages::Icon(TContactTree::ManOnline);
    const QIcon offline = ContactImages::Icon(TContactTree::ManOffline);
    QTreeWidgetItem* bareCustomers = bare.topLevelItem(tree->indexOfTopLevelItem(customers));

    int mostNotices = 0;
    auto applyToClient = [&](int I) {
        appClient.HandleReceivedData(packets.at(I));
        if (I % Chunk == Chunk - 1)
            mostNotices = std::max(mostNotices, TopLevelNotices());
    };
    auto applyToBare = [&](int I) {
        QTreeWidgetItem* node = bareNodes.value(UserOf(I));
        const bool isOnline = OnlineAt(I);
        node->setIcon(0, isOnline ? online : offline);
        QTreeWidgetItem* group = node->parent();
        group->takeChild(group->indexOfChild(node));
        group->insertChild(isOnline ? 0 : group->childCount(), node);
    };

    std::printf("bench_presence: kf01 with %d contacts, %d user-state packets for %d customers, %d to a "
                "turn, median of %d storms\n",
                ContactCount, EventCount, EventCount / 2, Chunk, Rounds);
    std::printf("%-36s %10s %13s %13s %7s\n", "", "events/s", "max late", "p99 late", "ticks");
    for (const bool expanded : {false, true}) {
        customers->setExpanded(expanded);
        bareCustomers->setExpanded(expanded);
        TFigures real, baseline;
        for (int round = 0; round < Rounds; ++round) {
            real.Add(RunStorm(applyToClient));
            baseline.Add(RunStorm(applyToBare));
        }
        // Every customer went offline again: none may be left online.
        const QString caption = customers->text(0);
        if (!caption.startsWith(QStringLiteral("我的客户[0/")))
            Fail(QStringLiteral("after the storms the customers read %1").arg(caption));
        const char* state = expanded ? "expanded" : "collapsed";
        auto row = [](const char* Name, const char* State, const TFigures& Figures) {
            std::printf("%s%-*s %10.0f %10.1f ms %10.1f ms %7zu\n", Name, int(36 - std::strlen(Name)), State,
                        Median(Figures.Rates), Percentile(Figures.LatenessMs, 1.0),
                        Percentile(Figures.LatenessMs, 0.99), Figures.LatenessMs.size());
        };
        row("client, customers ", state, real);
        row("baseline bare tree, ", state, baseline);
        std::printf("ratio baseline/client, %-13s %10.2f     (goal: client >= 2000 events/s)\n", state,
                    Median(baseline.Rates) / Median(real.Rates));
    }
    std::printf("notice pop-ups visible at once       : %10d     (the welcome one included)\n", mostNotices);
    return 0;
}
