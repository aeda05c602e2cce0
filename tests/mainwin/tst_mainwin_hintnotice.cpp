/*
 * Tests the pop-up notices that THintNoticeHost slides into the bottom-right corner of the primary
 * screen. The helpers find pop-ups among the top-level widgets, reach their parts by object name,
 * and read the page inside through Eval, which runs script in the isolated world and waits in a
 * local loop. init builds a fresh host for each test, and cleanup closes every pop-up and waits
 * until all are destroyed before dropping the host, so no pop-up or reuse state carries into the
 * next test.
 */
#include "NoticeTexts.h"
#include "THintNoticeHost.h"
#include "THtmlView.h"
#include "TMeInfo.h"
#include "TPathInfo.h"
#include "TfrmHintNotice.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineScript>

#include <memory>
#include <optional>

namespace {

// The two presence titles: they get the 3000 ms close interval and share one reusable pop-up,
// unlike every other title.
const QString Online = QStringLiteral("上线提醒");
const QString Offline = QStringLiteral("下线提醒");
// Upper bound in milliseconds for every wait here.
constexpr int Slow = 10000;

// Only visible pop-ups, for counting what the user sees.
QList<TfrmHintNotice*> OpenNotices()
{
    QList<TfrmHintNotice*> notices;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<TfrmHintNotice*>(w); notice && notice->isVisible())
            notices << notice;
    return notices;
}

// Hidden pop-ups that are not yet destroyed count too, which is why cleanup waits on this list.
QList<TfrmHintNotice*> AllNotices()
{
    QList<TfrmHintNotice*> notices;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<TfrmHintNotice*>(w))
            notices << notice;
    return notices;
}

THtmlView* Content(TfrmHintNotice* notice)
{
    return notice->findChild<THtmlView*>(QStringLiteral("WebContent"));
}

// The close timer only starts once the slide-in has finished, so its activity marks the end of the
// slide.
QTimer* CloseTimer(TfrmHintNotice* notice)
{
    return notice->findChild<QTimer*>(QStringLiteral("TmrClose"));
}

QString Title(TfrmHintNotice* notice)
{
    return notice->findChild<QLabel*>(QStringLiteral("LbTitle"))->text();
}

// Runs in the isolated world, as the content runs no page scripts. A local loop,
// as QTest::qWaitFor sleeps between its looks.
QVariant Eval(THtmlView* view, const QString& script)
{
    auto answer = std::make_shared<std::optional<QVariant>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    QTimer::singleShot(Slow, &loop, &QEventLoop::quit);
    // The braces make the script a block, so a const it declares, such as r in Click, stays local
    // and a second call does not fail on redeclaring it; the block's last expression is still the
    // result.
    view->page()->runJavaScript(u'{' + script + u'}', QWebEngineScript::ApplicationWorld,
                                [answer, waiting](const QVariant& v) {
                                    *answer = v;
                                    if (waiting)
                                        waiting->quit();
                                });
    loop.exec();
    return answer->value_or(QStringLiteral("<no answer>"));
}

QString BodyHtml(TfrmHintNotice* notice)
{
    return Eval(Content(notice), QStringLiteral("document.body?document.body.innerHTML:'<no body>'"))
        .toString();
}

// False when the pop-up closes first or the time is up.
bool SlidIn(TfrmHintNotice* notice)
{
    const QPointer<TfrmHintNotice> alive(notice);
    // The wait ends early if the pop-up is destroyed, and the trailing check turns that case into
    // false.
    return QTest::qWaitFor([&] { return !alive || CloseTimer(alive)->isActive(); }, Slow) && alive;
}

bool ShowsContent(TfrmHintNotice* notice, const QString& html)
{
    const QPointer<TfrmHintNotice> alive(notice);
    return QTest::qWaitFor([&] { return !alive || BodyHtml(alive) == html; }, Slow) && alive;
}

// A 239 by 166 box, 2 px in from the right of the work area and flush with its bottom: for a 1920
// by 1040 area at the origin it sits at x 1920 - 239 - 2 = 1679, y 1040 - 166 = 874.
QRect CornerPlace()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return QRect(area.x() + area.width() - 239 - 2, area.y() + area.height() - 166, 239, 166);
}

} // namespace

class TestHintNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void slidesIntoTheBottomRightCorner();
    void closeIntervalByTitle_data();
    void closeIntervalByTitle();
    void closesWhenItsTimeIsUp_data();
    void closesWhenItsTimeIsUp();
    void closingEitherOfTwoClearsTheReference_data();
    void closingEitherOfTwoClearsTheReference();
    void presenceNoticesShareOnePopup();
    void presenceReuseRestartsTheCloseTimer();
    void newWindowLinks_data();
    void newWindowLinks();
    void rightClickOnContentDoesNothing();

private:
    void Click(TfrmHintNotice* notice, const QString& selector, Qt::MouseButton button);

    QTemporaryDir FDir;
    // Built in initTestCase once FDir exists, and shared by every host.
    std::unique_ptr<TPathInfo> FPaths;
    // Recreated in init and destroyed in cleanup, so each test starts with no current or reused
    // pop-up.
    std::unique_ptr<THintNoticeHost> FHost;
};

void TestHintNotice::initTestCase()
{
    QVERIFY(FDir.isValid());
    FPaths = std::make_unique<TPathInfo>(FDir.path());
    QFile target(FDir.filePath(QStringLiteral("target.html")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    // Local page that newWindowLinks points a link at.
    target.write("<p>target</p>");
}

void TestHintNotice::init()
{
    FHost = std::make_unique<THintNoticeHost>(*FPaths);
}

// Closing alone is not enough: the wait for destruction keeps a pop-up from lingering into the
// next test's AllNotices.
void TestHintNotice::cleanup()
{
    for (TfrmHintNotice* notice : AllNotices())
        notice->close();
    QTRY_VERIFY_WITH_TIMEOUT(AllNotices().isEmpty(), Slow);
    FHost.reset();
}

// Asks the page for the element's centre and clicks it on the view's focus proxy, the widget that
// takes the web view's mouse input.
void TestHintNotice::Click(TfrmHintNotice* notice, const QString& selector, Qt::MouseButton button)
{
    THtmlView* view = Content(notice);
    const QVariantList centre =
        Eval(view, QStringLiteral("const r=document.querySelector('%1').getBoundingClientRect();"
                                  "[r.left+r.width/2,r.top+r.height/2]")
                       .arg(selector))
            .toList();
    QCOMPARE(centre.size(), 2);
    QVERIFY(view->focusProxy());
    QTest::mouseClick(view->focusProxy(), button, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
}

void TestHintNotice::slidesIntoTheBottomRightCorner()
{
    const QString html = QStringLiteral("<p>今晚八点直播</p>");
    FHost->ShowHintNotice(QStringLiteral("系统公告"), html);
    TfrmHintNotice* notice = FHost->CurrentNotice();
    QVERIFY(notice);
    QVERIFY(notice->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));

    // It starts just below the work area and only then comes up.
    const QRect corner = CornerPlace();
    // Before the slide the pop-up sits one full height below the corner, with its close timer not
    // yet running.
    QCOMPARE(notice->geometry(), corner.translated(0, corner.height()));
    QVERIFY(!CloseTimer(notice)->isActive());

    QVERIFY(SlidIn(notice));
    QCOMPARE(notice->geometry(), corner);
    QCOMPARE(Title(notice), QStringLiteral("系统公告"));
    QVERIFY(ShowsContent(notice, html));
    // A bare body: no margin, no border, no scroll bar.
    QCOMPARE(Eval(Content(notice),
                  QStringLiteral("const s=document.body.style;[s.margin,s.borderStyle,s.overflow]"))
                 .toStringList(),
             (QStringList{QStringLiteral("0px"), QStringLiteral("none"), QStringLiteral("hidden")}));
}

// Presence titles close after 3000 ms; announcements, room notices and greetings after 20000 ms.
void TestHintNotice::closeIntervalByTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("interval");

    QTest::newRow("online") << Online << 3000;
    QTest::newRow("offline") << Offline << 3000;
    QTest::newRow("announcement") << QStringLiteral("系统公告") << 20000;
    QTest::newRow("room notice") << QStringLiteral("专家课堂【股指期货】公告") << 20000;
    QTest::newRow("welcome") << QStringLiteral("晚上好  张三") << 20000;
}

void TestHintNotice::closeIntervalByTitle()
{
    QFETCH(QString, title);
    QFETCH(int, interval);

    FHost->ShowHintNotice(title, QStringLiteral("<p>x</p>"));
    TfrmHintNotice* notice = FHost->CurrentNotice();
    QVERIFY(notice);
    QVERIFY(SlidIn(notice));
    QCOMPARE(CloseTimer(notice)->interval(), interval);
}

void TestHintNotice::closesWhenItsTimeIsUp_data()
{
    QTest::addColumn<QString>("title");

    QTest::newRow("presence") << Online;
    QTest::newRow("other") << QStringLiteral("系统通知");
}

void TestHintNotice::closesWhenItsTimeIsUp()
{
    QFETCH(QString, title);

    // Both intervals are shortened so every row closes on its own well within Slow; the host must
    // then drop its current pop-up.
    FHost->SetCloseIntervals(200, 100);
    FHost->ShowHintNotice(title, QStringLiteral("<p>x</p>"));
    QPointer<TfrmHintNotice> notice = FHost->CurrentNotice();
    QVERIFY(notice);
    QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), Slow);
    QCOMPARE(FHost->CurrentNotice(), nullptr);
}

void TestHintNotice::closingEitherOfTwoClearsTheReference_data()
{
    QTest::addColumn<int>("closed");

    QTest::newRow("older") << 0;
    QTest::newRow("newer") << 1;
}

// Two non-presence notices each get their own pop-up, stacked on the same corner. Closing either
// one, even the older one that is no longer current, clears CurrentNotice.
void TestHintNotice::closingEitherOfTwoClearsTheReference()
{
    QFETCH(int, closed);

    FHost->ShowHintNotice(QStringLiteral("系统通知"), QStringLiteral("<p>1</p>"));
    QPointer<TfrmHintNotice> first = FHost->CurrentNotice();
    FHost->ShowHintNotice(QStringLiteral("系统公告"), QStringLiteral("<p>2</p>"));
    QPointer<TfrmHintNotice> second = FHost->CurrentNotice();
    QVERIFY(first && second && first != second);
    QCOMPARE(OpenNotices().size(), 2);
    QVERIFY(SlidIn(first));
    QVERIFY(SlidIn(second));
    QCOMPARE(first->geometry(), CornerPlace());
    QCOMPARE(second->geometry(), CornerPlace());

    QPointer<TfrmHintNotice> gone = closed == 0 ? first : second;
    QPointer<TfrmHintNotice> kept = closed == 0 ? second : first;
    QTest::mouseClick(gone->findChild<QToolButton*>(QStringLiteral("ImgClose")), Qt::LeftButton);
    QCOMPARE(FHost->CurrentNotice(), nullptr);
    // Closing releases the pop-up.
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), Slow);
    QVERIFY(kept && kept->isVisible());
}

void TestHintNotice::presenceNoticesShareOnePopup()
{
    // Long enough for the slowest machine: closing by time is tested on its own.
    FHost->SetCloseIntervals(60000, 60000);
    const QString online = QStringLiteral("<p>【zj01】王老师上线了！</p>");
    const QString offline = QStringLiteral("<p>【zj01】王老师下线了！</p>");

    // Online then Offline reuse one pop-up, which takes the new title and content.
    FHost->ShowHintNotice(Online, online);
    QPointer<TfrmHintNotice> presence = FHost->CurrentNotice();
    QVERIFY(presence);
    QVERIFY(ShowsContent(presence, online));
    FHost->ShowHintNotice(Offline, offline);
    QCOMPARE(FHost->CurrentNotice(), presence.data());
    QCOMPARE(Title(presence), Offline);
    QVERIFY(ShowsContent(presence, offline));

    // A burst of changes still makes one pop-up, showing the last.
    for (int i = 0; i < 300; ++i)
        FHost->ShowHintNotice(i % 2 ? Offline : Online, QStringLiteral("<p>%1</p>").arg(i));
    QCOMPARE(AllNotices(), QList<TfrmHintNotice*>{presence.data()});
    QVERIFY(ShowsContent(presence, QStringLiteral("<p>299</p>")));
    QCOMPARE(Title(presence), Offline);

    // Other notices get their own pop-up and leave the presence one to be reused.
    FHost->ShowHintNotice(QStringLiteral("系统通知"), QStringLiteral("<p>n</p>"));
    QPointer<TfrmHintNotice> other = FHost->CurrentNotice();
    QVERIFY(other && other != presence);
    // A presence notice after another notice goes back to the presence pop-up, not the newer one.
    FHost->ShowHintNotice(Online, online);
    QCOMPARE(FHost->CurrentNotice(), presence.data());
    QCOMPARE(OpenNotices().size(), 2);

    // Once it has closed, the next presence notice gets a new one.
    presence->close();
    QTRY_VERIFY_WITH_TIMEOUT(presence.isNull(), Slow);
    FHost->ShowHintNotice(Offline, offline);
    TfrmHintNotice* next = FHost->CurrentNotice();
    QVERIFY(next && next != other);
    QCOMPARE(OpenNotices().size(), 2);
}

// Reusing the presence pop-up starts its close timer again with the presence interval, even when
// the timer had been stopped.
void TestHintNotice::presenceReuseRestartsTheCloseTimer()
{
    FHost->ShowHintNotice(Online, QStringLiteral("<p>1</p>"));
    TfrmHintNotice* notice = FHost->CurrentNotice();
    QVERIFY(notice);
    QVERIFY(SlidIn(notice));
    CloseTimer(notice)->stop();
    FHost->ShowHintNotice(Offline, QStringLiteral("<p>2</p>"));
    QVERIFY(CloseTimer(notice)->isActive());
    QCOMPARE(CloseTimer(notice)->interval(), 3000);
}

void TestHintNotice::newWindowLinks_data()
{
    QTest::addColumn<bool>("jifen");

    QTest::newRow("points plan") << true;
    QTest::newRow("other page") << false;
}

void TestHintNotice::newWindowLinks()
{
    QFETCH(bool, jifen);

    // Counts how often the host reports a click on the points-plan link.
    int jifenCalls = 0;
    FHost->SetOnJifenLink([&] { ++jifenCalls; });
    TMeInfo me;
    me.UserId = QStringLiteral("kh001");
    me.Jifen = 80;
    QString html = MainNotices::WelcomeHtml(me);
    const QUrl target = QUrl::fromLocalFile(FDir.filePath(QStringLiteral("target.html")));
    // Swapping the marker makes the same link point at the local target page instead.
    if (!jifen)
        html.replace(QLatin1String("jifen=1"), target.toString());
    FHost->ShowHintNotice(QStringLiteral("早上好  张三"), html);
    TfrmHintNotice* notice = FHost->CurrentNotice();
    QVERIFY(notice);
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QTRY_VERIFY_WITH_TIMEOUT(BodyHtml(notice).contains(QStringLiteral("了解积分计划")), Slow);
    const QUrl before = Content(notice)->url();

    Click(notice, QStringLiteral("a"), Qt::LeftButton);
    // A points-plan link calls the handler and leaves the page as it was; any other link opens in
    // the same view. Either way no second pop-up appears.
    if (jifen) {
        QTRY_COMPARE_WITH_TIMEOUT(jifenCalls, 1, Slow);
        // The welcome text stays where it was.
        QCOMPARE(Content(notice)->url(), before);
        QVERIFY(BodyHtml(notice).contains(QStringLiteral("了解积分计划")));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(Content(notice)->url(), target, Slow);
        QCOMPARE(jifenCalls, 0);
    }
    QCOMPARE(OpenNotices(), QList<TfrmHintNotice*>{notice});
}

void TestHintNotice::rightClickOnContentDoesNothing()
{
    const QString html = QStringLiteral("<p id=\"p\">系统维护</p>");
    FHost->ShowHintNotice(QStringLiteral("系统通知"), html);
    TfrmHintNotice* notice = FHost->CurrentNotice();
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QVERIFY(ShowsContent(notice, html));
    // A right click must open no context menu and leave the content unchanged.
    Click(notice, QStringLiteral("#p"), Qt::RightButton);
    // A round trip to the page: a menu would have been asked for by now.
    QVERIFY(ShowsContent(notice, html));
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(OpenNotices(), QList<TfrmHintNotice*>{notice});
}

QTEST_MAIN(TestHintNotice)
#include "tst_mainwin_hintnotice.moc"
