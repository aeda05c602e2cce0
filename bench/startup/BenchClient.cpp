/*
 * Helpers shared by the start-up and presence benchmarks: process settings applied before
 * QApplication exists, a server started with bench accounts added, timing arithmetic, an
 * event-loop wait that blocks for events, a first-paint catcher and a copy of a contact tree's
 * rows. TFirstPaint records a flag and a time from its event filter, and Wait runs WaitUntil until
 * that flag is set. TTreeRows::Of reads the groups and children of one QTreeWidget, and Fill
 * rebuilds them in another, so the baseline tree shows exactly the same rows.
 */
#include "BenchClient.h"

#include "TServerProcess.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFont>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace BenchClient {

void PrepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // Unlike the two settings above, this one is set even when the caller already chose a value.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QString StartServer(TServerProcess& Server)
{
    // The first start creates the database with the demo data; the bench
    // accounts go into it before the server starts again.
    QString error = Server.Start();
    if (!error.isEmpty())
        return error;
    Server.Stop();
    QProcess init;
    init.setProcessChannelMode(QProcess::MergedChannels);
    // ContactCount - DemoContactsOfStaff is 2000 - 5 = 1995 bench accounts; with the five demo
    // accounts, kf01 sees 2000 contacts.
    init.start(QStringLiteral(KV_SERVER_BINARY),
               {QStringLiteral("init"), QStringLiteral("--database"), Server.DatabaseUrl(),
                QStringLiteral("--bench-accounts"), QString::number(ContactCount - DemoContactsOfStaff),
                QStringLiteral("--bench-password"), QString::fromLatin1(TServerProcess::DemoPassword)});
    // Waits up to two minutes. A timeout and a nonzero exit code both count as failure, and the
    // merged stdout and stderr become the message.
    if (!init.waitForFinished(120000) || init.exitCode() != 0)
        return QStringLiteral("kestrovan-server init --bench-accounts failed: ") +
               QString::fromUtf8(init.readAll());
    // The server must start again so that it runs on the database that now holds the bench
    // accounts; its error string is passed on unchanged.
    return Server.Restart();
}

double Ms(TClock::time_point From, TClock::time_point To)
{
    return std::chrono::duration<double, std::milli>(To - From).count();
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    // With an even count this takes the upper of the two middle values: four values give index 2,
    // the third smallest.
    return Values[Values.size() / 2];
}

double Percentile(std::vector<double> Values, double Fraction)
{
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    // Nearest rank: for five values and Fraction 0.5, ceil(2.5) = 3, so index 2 (the middle
    // value). The clamp turns Fraction 0 (rank 0) into the smallest value, and Fraction 1 gives
    // rank size, the largest.
    const auto rank = size_t(std::ceil(Fraction * double(Values.size())));
    return Values[std::clamp<size_t>(rank, 1, Values.size()) - 1];
}

bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    const QDeadlineTimer deadline(TimeoutMs);
    QTimer wake; // lets a quiet loop notice the deadline
    // Because of this timer, a timeout is noticed at most about 100 ms late, even when nothing
    // else posts events.
    wake.start(100);
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents does not run deleteLater deletions here, so they are sent by hand; objects
        // deleted that way really go away during the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

TFirstPaint::TFirstPaint(QWidget* Target) : FWatched(Target)
{
    Target->installEventFilter(this);
}

TFirstPaint::TFirstPaint(std::function<bool(QObject*)> Match) : FWatched(qApp), FMatch(std::move(Match))
{
    // An application-wide filter sees every object's events; FMatch picks the widget that counts.
    qApp->installEventFilter(this);
}

TFirstPaint::~TFirstPaint()
{
    FWatched->removeEventFilter(this);
}

bool TFirstPaint::Wait(int TimeoutMs) const
{
    return WaitUntil([this] { return FPainted; }, TimeoutMs);
}

bool TFirstPaint::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only the first matching paint counts. The time is taken when the event is delivered, before
    // the widget paints.
    if (!FPainted && Event->type() == QEvent::Paint && (!FMatch || FMatch(Watched))) {
        FPainted = true;
        FAt = TClock::now();
    }
    // Returning false lets the paint event go on to the widget.
    return false;
}

TTreeRows TTreeRows::Of(const QTreeWidget& Tree)
{
    TTreeRows rows;
    for (int g = 0; g < Tree.topLevelItemCount(); ++g) {
        const QTreeWidgetItem* node = Tree.topLevelItem(g);
        TGroup group{node->text(0), node->icon(0), node->isExpanded(), {}, {}};
        for (int c = 0; c < node->childCount(); ++c) {
            // Children and Icons are filled in step, so one index refers to one child in both
            // lists.
            group.Children << node->child(c)->text(0);
            group.Icons << node->child(c)->icon(0);
        }
        rows.Groups << group;
    }
    return rows;
}

int TTreeRows::ChildCount() const
{
    int count = 0;
    for (const TGroup& group : Groups)
        count += int(group.Children.size());
    return count;
}

void TTreeRows::Fill(QTreeWidget& Tree) const
{
    for (const TGroup& group : Groups) {
        auto* node = new QTreeWidgetItem(&Tree);
        node->setText(0, group.Text);
        node->setIcon(0, group.Icon);
        for (qsizetype c = 0; c < group.Children.size(); ++c) {
            auto* child = new QTreeWidgetItem(node);
            child->setText(0, group.Children.at(c));
            child->setIcon(0, group.Icons.at(c));
        }
        node->setExpanded(group.Expanded);
    }
}

} // namespace BenchClient
