#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

class QTreeWidget;
class QWidget;
class TServerProcess;

// What the main-window benchmarks share: a real server whose staff account
// kf01 sees 2,000 contacts, waiting for paints without the ten-millisecond
// naps of QTest::qWaitFor, and the bare tree they are compared with.
namespace BenchClient {

using TClock = std::chrono::steady_clock;

constexpr const char16_t* StaffAccount = u"kf01";
// kf01 sees every account of department 0001 but itself: five demo accounts
// and the bench accounts.
constexpr int ContactCount = 2000;
constexpr int DemoContactsOfStaff = 5;

// The offscreen platform and the web engine settings of the ui tests, unless
// the caller chose otherwise; before QApplication.
void PrepareEnvironment();

// Starts the server with the demo data and enough bench accounts for
// ContactCount contacts of kf01; all accounts have the demo password. Empty
// error on success.
QString StartServer(TServerProcess& Server);

double Ms(TClock::time_point From, TClock::time_point To);
double Median(std::vector<double> Values);
// The nearest-rank percentile: Fraction 1 is the largest value; 0 for no values.
double Percentile(std::vector<double> Values, double Fraction);

// Runs the event loop, blocking for events rather than polling, until Done
// or the timeout; false on timeout.
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 30000);

// The moment a widget's first paint event arrives: on one widget, or on any
// widget Match accepts when Target is null (for windows made out of sight).
class TFirstPaint : public QObject
{
public:
    explicit TFirstPaint(QWidget* Target);
    explicit TFirstPaint(std::function<bool(QObject*)> Match);
    ~TFirstPaint() override;

    bool Painted() const { return FPainted; }
    TClock::time_point At() const { return FAt; }
    bool Wait(int TimeoutMs = 30000) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QObject* FWatched;
    std::function<bool(QObject*)> FMatch;
    bool FPainted = false;
    TClock::time_point FAt;
};

// The rows of a contact tree: groups and their children, texts and pictures.
struct TTreeRows
{
    struct TGroup
    {
        QString Text;
        QIcon Icon;
        bool Expanded = false;
        QStringList Children;
        QList<QIcon> Icons;
    };
    QList<TGroup> Groups;

    static TTreeRows Of(const QTreeWidget& Tree);
    int ChildCount() const;
    // Fills a bare tree with the same rows.
    void Fill(QTreeWidget& Tree) const;
};

} // namespace BenchClient
