// Appending chat messages to a THtmlView: 2,000 fragments of about 300
// characters, one WriteHtmlToWeb call each, either all in one event-loop turn
// (a burst, as after reconnecting) or one per turn (as messages arrive). Prints
// the calls per second and the time until the last message is in the DOM. The
// baseline is one setHtml of the same fragments concatenated, in the same run.
#include "THtmlView.h"
#include "TPathInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The last id, m1999, is the element WaitUntil waits for.
constexpr int MessageCount = 2000;
// Three rounds; the median is the sorted value at index 1.
constexpr int Rounds = 3;

QString Message(int i)
{
    // Each fragment has its own id m<i>, which the DOM checks look up. The minutes and seconds are
    // i / 60 % 60 and i % 60; for example i = 125 gives 10:02:05.
    return QStringLiteral(
               "<div id=\"m%1\" style=\"margin:2px 0\"><span style=\"color:#0000FF\">王老师 "
               "[zj01] 10:%2:%3</span><br><font face=\"宋体\" style=\"font-size:12px\" "
               "color=\"#800080\">螺纹钢今日震荡偏强，关注3850一线支撑，回调可轻仓试多，止损设在3820"
               "下方。注意控制仓位，不追高，不抄底。第%1条 <img src=\"face/05.Gif\" border=\"0\">"
               "<img src=\"face/12.Gif\" border=\"0\"></font></div>")
        .arg(i)
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// Asks the page, in order after everything sent before, until the answer is true.
void WaitUntil(THtmlView& view, const QString& script)
{
    // A false answer sends the question again, each time on a new nested event loop.
    for (;;) {
        std::optional<bool> answer;
        QEventLoop loop;
        // The callback can arrive after its loop has timed out and been destroyed. The QPointer is
        // then null, so the callback returns without touching answer or the loop.
        QPointer<QEventLoop> waiting(&loop);
        view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                   [&answer, waiting](const QVariant& v) {
                                       if (!waiting)
                                           return;
                                       answer = v.toBool();
                                       waiting->quit();
                                   });
        // If no answer comes within 30 seconds, answer stays empty and the program exits with 1.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!answer) {
            std::fprintf(stderr, "bench_htmlview: the page stopped answering\n");
            std::exit(1);
        }
        if (*answer)
            return;
    }
}

void ClearAndWait(THtmlView& view)
{
    // Blocks until the view reports loadFinished after Clear, so every run starts on an emptied
    // page; the connection is removed afterwards so later loads do not reach it.
    QEventLoop loop;
    auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    view.Clear();
    loop.exec();
    QObject::disconnect(connection);
}

struct TFigures
{
    // Only the time spent inside the calls; processEvents is left out.
    double CallsMs = 0; // all WriteHtmlToWeb calls returned
    // Wall time from the first call until the check finds the last id.
    double DomMs = 0;   // the last message is in the DOM
};

TFigures Append(THtmlView& view, const QStringList& messages, bool turnBetween)
{
    ClearAndWait(view);
    const QString last = QStringLiteral("!!document.getElementById('m%1')").arg(messages.size() - 1);
    QElapsedTimer wall;
    wall.start();
    // Restarted for each message, so the sum counts only WriteHtmlToWeb itself.
    QElapsedTimer call;
    double calls = 0;
    for (const QString& html : messages) {
        call.start();
        view.WriteHtmlToWeb(html, true, true);
        calls += call.nsecsElapsed() / 1e6;
        // Lets the event loop run once between calls, as when messages arrive one at a time.
        if (turnBetween)
            QCoreApplication::processEvents();
    }
    WaitUntil(view, last);
    return {calls, wall.nsecsElapsed() / 1e6};
}

TFigures SetHtml(THtmlView& view, const QStringList& messages, const QUrl& base)
{
    ClearAndWait(view);
    const QString html = messages.join(QString());
    QElapsedTimer clock;
    clock.start();
    // The base URL lets the relative face image paths resolve. CallsMs is only the time until
    // setHtml returns.
    view.setHtml(html, base);
    const double calls = clock.nsecsElapsed() / 1e6;
    WaitUntil(view, QStringLiteral("!!document.getElementById('m%1')").arg(messages.size() - 1));
    return {calls, clock.nsecsElapsed() / 1e6};
}

// Takes a copy so the caller's vector is not reordered.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The same platform as the ui tests, unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const TPathInfo paths(dir.path());
    THtmlView view(paths, THtmlView::TPageScripts::Off);
    view.resize(800, 600);
    // Shown, so the offscreen view actually renders the pages it loads.
    view.show();

    QStringList messages;
    qsizetype chars = 0;
    for (int i = 0; i < MessageCount; ++i) {
        messages << Message(i);
        chars += messages.last().size();
    }

    std::vector<double> burstCalls, burstDom, turnCalls, turnDom, setHtmlDom;
    // Each round runs the three methods in the same order, and each starts from a cleared page.
    for (int round = 0; round < Rounds; ++round) {
        const TFigures burst = Append(view, messages, false);
        const TFigures turns = Append(view, messages, true);
        const TFigures whole = SetHtml(view, messages, QUrl::fromLocalFile(paths.BinPath()));
        burstCalls.push_back(burst.CallsMs);
        burstDom.push_back(burst.DomMs);
        turnCalls.push_back(turns.CallsMs);
        turnDom.push_back(turns.DomMs);
        setHtmlDom.push_back(whole.DomMs);
    }

    const double baseline = Median(setHtmlDom);
    std::printf("bench_htmlview: %d messages of %lld characters on average, median of %d rounds\n",
                MessageCount, static_cast<long long>(chars / MessageCount), Rounds);
    std::printf("%-34s %12s %14s %12s\n", "", "appends/s", "last in DOM", "vs setHtml");
    auto row = [&](const char* name, double callsMs, double domMs) {
        // Appends per second is MessageCount / (callsMs / 1000); for example, 2,000 calls taking
        // 40 ms give 50,000/s. The last column divides by the setHtml median.
        std::printf("%-34s %12.0f %11.1f ms %11.2fx\n", name, MessageCount / (callsMs / 1000), domMs,
                    domMs / baseline);
    };
    row("WriteHtmlToWeb, all in one turn", Median(burstCalls), Median(burstDom));
    row("WriteHtmlToWeb, one per turn", Median(turnCalls), Median(turnDom));
    std::printf("%-34s %12s %11.1f ms %11.2fx\n", "baseline: one setHtml of all", "-", baseline, 1.0);
    return 0;
}
