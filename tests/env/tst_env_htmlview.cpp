/*
 * Exercises THtmlView, a web view, inside a running application: initTestCase builds two views
 * once over a temporary directory, one with page scripts off and one with them on, and init resets
 * their hint and callbacks before each test. The tests then drive the views through appends,
 * restyling, element setters, link clicks, notice files and history. Helpers read the page through
 * Eval, which runs script in the application's isolated world and spins a local event loop until
 * the answer comes or ten seconds pass. A local HTTP server answers every request with one PNG,
 * standing in for remote pictures. Loads are asynchronous, so most checks poll with QTRY_ macros,
 * and ClearView marks the old document stale so that a read of it cannot pass for the new one.
 */
#include "EnvTestFiles.h"
#include "THtmlView.h"
#include "TPathInfo.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

using namespace EnvTestFiles;

using TAction = THtmlView::TNewWindowAction;
// Registers the enum with the meta-type system so QTest::addColumn<TAction> and QFETCH can carry
// it through data rows.
Q_DECLARE_METATYPE(THtmlView::TNewWindowAction)

namespace {

// Reads the document from the isolated world, as the page's own scripts may be off.
// A local loop, as QTest::qWaitFor sleeps between its looks.
QVariant Eval(THtmlView* view, const QString& script)
{
    // Shared and heap-held because the callback may fire after Eval has timed out and returned;
    // the optional tells "no answer yet" apart from an answer that is itself an empty QVariant.
    auto answer = std::make_shared<std::optional<QVariant>>();
    QEventLoop loop;
    // QPointer turns null once the stack loop is destroyed, so a late callback does not call quit
    // on a dead object.
    QPointer<QEventLoop> waiting(&loop);
    // After ten seconds the loop quits on its own and Eval falls back to the "<no answer>" string.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // A block, so that declarations do not outlive the call in the world's global scope.
    view->page()->runJavaScript(u'{' + script + u'}', QWebEngineScript::ApplicationWorld,
                                [answer, waiting](const QVariant& v) {
                                    *answer = v;
                                    if (waiting)
                                        waiting->quit();
                                });
    // Blocks here, still processing events, until the callback or the timer quits the loop.
    loop.exec();
    return answer->value_or(QStringLiteral("<no answer>"));
}

QString BodyHtml(THtmlView* view)
{
    // Answers "<stale document>" while the ClearView marker is still on the root element and "<no
    // body>" before a body exists, so a poll for expected markup keeps failing until the new
    // document is really in place.
    return Eval(
               view,
               QStringLiteral(
                   "const e=document.documentElement;"
                   "e&&e.dataset.stale?'<stale document>':document.body?document.body.innerHTML:'<no body>'"))
        .toString();
}

bool HasElement(THtmlView* view, const QString& id)
{
    // The id goes in as a quoted JavaScript string literal; the double negation turns the element
    // or null into true or false.
    return Eval(view, QStringLiteral("!!document.getElementById(%1)").arg(u'"' + id + u'"')).toBool();
}

QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace

class TestHtmlView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void appendsKeepTheirOrder_data();
    void appendsKeepTheirOrder();
    void bodyRestyle_data();
    void bodyRestyle();
    void pictureSourceChangeReloads_data();
    void pictureSourceChangeReloads();
    void elementProperties();
    void clearEmptiesTheView();
    void blankLinkRaisesNewWindow_data();
    void blankLinkRaisesNewWindow();
    void linkClickOffersBeforeNavigate_data();
    void linkClickOffersBeforeNavigate();
    void pageScripts_data();
    void pageScripts();
    void noticeFiles_data();
    void noticeFiles();
    void noticeFileRefused_data();
    void noticeFileRefused();
    void loadEvents();
    void noContextMenu();

private:
    void ClearView(THtmlView* view);
    void ClearAndWait(THtmlView* view);
    void Append(THtmlView* view, const QString& html);
    void Click(THtmlView* view, const QString& id, Qt::MouseButton button = Qt::LeftButton);
    void ServeHttp();

    // Root for every path the test writes: the TPathInfo profile, the HTML targets and the Users
    // notice folders.
    QTemporaryDir FDir;
    std::unique_ptr<TPathInfo> FPaths;
    std::unique_ptr<THtmlView> FView;       // page scripts off, as in chat
    std::unique_ptr<THtmlView> FScriptView; // page scripts on
    // Bound to localhost in ServeHttp; its port goes into the "chat server" picture URL.
    QTcpServer FHttp;
    // Built once by the member initialiser and served unchanged for every HTTP request.
    QByteArray FHttpPng = Png(17, 19);
};

void TestHtmlView::initTestCase()
{
    // Everything after depends on a usable temporary directory, so a failure here stops the whole
    // run.
    QVERIFY(FDir.isValid());
    FPaths = std::make_unique<TPathInfo>(FDir.path());
    QVERIFY(WriteBytes(FPaths->ImagesPath() + QLatin1String("a.png"), Png(5, 7)));
    QVERIFY(WriteBytes(FPaths->ImagesPath() + QLatin1String("b.png"), Png(11, 13)));
    QVERIFY(WriteBytes(FDir.filePath(QStringLiteral("target.html")), "<p>target</p>"));
    QVERIFY(WriteBytes(FDir.filePath(QStringLiteral("other.html")), "<p>other</p>"));
    // Started before the views exist so pictureSourceChangeReloads_data can read the port.
    ServeHttp();

    // Both views share the one TPathInfo, which must outlive them; member order destroys the views
    // before FPaths.
    FView = std::make_unique<THtmlView>(*FPaths, THtmlView::TPageScripts::Off);
    FScriptView = std::make_unique<THtmlView>(*FPaths, THtmlView::TPageScripts::On);
    for (THtmlView* view : {FView.get(), FScriptView.get()}) {
        view->resize(400, 300);
        // Shown and exposed so synthesized clicks land on a real on-screen widget and scrolling
        // has a real viewport.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
}

void TestHtmlView::init()
{
    // Runs before every test function: the callbacks below may capture locals of a finished test
    // by reference, so clearing them keeps a later load from calling into a dead frame.
    for (THtmlView* view : {FView.get(), FScriptView.get()}) {
        view->SetHint(QString());
        view->SetOnDocumentComplete(nullptr);
        view->SetOnBeforeNavigate(nullptr);
        view->SetOnNewWindow(nullptr);
        view->SetOnCommandStateChange(nullptr);
        view->SetOnProgress(nullptr);
    }
}

// Until the new document has replaced it, the old one still answers: it is
// marked so that reading it cannot pass for the new one.
void TestHtmlView::ClearView(THtmlView* view)
{
    // The mark must be set before Clear; once Clear starts replacing the document, the mark can no
    // longer be placed on the old one.
    Eval(view, QStringLiteral("document.documentElement.dataset.stale='1'"));
    view->Clear();
}

void TestHtmlView::ClearAndWait(THtmlView* view)
{
    // The spy is attached before ClearView so a fast loadFinished is not missed.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    ClearView(view);
    QVERIFY(loaded.wait(10000));
}

// Appends and waits until the fragment is in the document.
void TestHtmlView::Append(THtmlView* view, const QString& html)
{
    // The marker rides in the same write as the fragment, so seeing it proves the whole fragment
    // arrived; it is removed afterwards so later BodyHtml comparisons see only the fragment.
    const QString marker = QStringLiteral("<i id=\"appended\"></i>");
    // Same argument order as in bodyRestyle: scrollToEnd false, keepScrollBar true.
    view->WriteHtmlToWeb(html + marker, false, true);
    QTRY_VERIFY(HasElement(view, QStringLiteral("appended")));
    Eval(view, QStringLiteral("document.getElementById('appended').remove()"));
}

void TestHtmlView::Click(THtmlView* view, const QString& id, Qt::MouseButton button)
{
    // Centre of the element in viewport pixels, e.g. a rectangle at left 8 with width 40 gives x =
    // 28; toInt truncates fractional halves.
    const QVariantList centre =
        Eval(view, QStringLiteral("const r=document.getElementById(\"%1\").getBoundingClientRect();"
                                  "[r.left+r.width/2,r.top+r.height/2]")
                       .arg(id))
            .toList();
    QCOMPARE(centre.size(), 2);
    QVERIFY(view->focusProxy());
    // The click goes to the focus proxy, the child widget of the web view that takes input events,
    // at the computed centre.
    QTest::mouseClick(view->focusProxy(), button, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
}

// One PNG for any request: the chat server's pictures are remote.
void TestHtmlView::ServeHttp()
{
    // Port zero is implied, so the system picks a free port each run.
    QVERIFY(FHttp.listen(QHostAddress::LocalHost));
    connect(&FHttp, &QTcpServer::newConnection, this, [this] {
        // Drains every connection that arrived before this signal was handled.
        while (QTcpSocket* socket = FHttp.nextPendingConnection()) {
            // Each socket is parented to the server and deletes itself once the client has gone.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Peeks rather than reads, so a request split over several readyRead calls stays
                // buffered until the blank line ending the headers has arrived; at most 64 KiB is
                // looked at.
                if (!socket->peek(64 * 1024).contains("\r\n\r\n"))
                    return;
                socket->readAll();
                // Content-Length plus Connection: close give the browser an exact end of body even
                // when the close comes late.
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(FHttpPng.size()) + "\r\n\r\n" + FHttpPng);
                socket->disconnectFromHost();
            });
        }
    });
}

void TestHtmlView::appendsKeepTheirOrder_data()
{
    QTest::addColumn<QStringList>("fragments");
    QTest::addColumn<bool>("afterLoad");
    QTest::addColumn<bool>("turnBetween");
    QTest::addColumn<QString>("expected");

    const QStringList three{QStringLiteral("<p>1</p>"), QStringLiteral("<p>2</p>"),
                            QStringLiteral("<p>3</p>")};
    const QString threeHtml = QStringLiteral("<p>1</p><p>2</p><p>3</p>");
    // These four rows cross writing while the cleared document is still loading or after it has
    // loaded with writing in one event turn or with a turn between writes; all must keep 1, 2, 3
    // order.
    QTest::newRow("before load finished") << three << false << false << threeHtml;
    QTest::newRow("before load finished, one per turn") << three << false << true << threeHtml;
    QTest::newRow("after load, one turn") << three << true << false << threeHtml;
    QTest::newRow("after load, one per turn") << three << true << true << threeHtml;
    // Whitespace-only and empty fragments add nothing, so only the two paragraphs remain.
    QTest::newRow("blank fragments are ignored")
        << QStringList{QStringLiteral("<p>1</p>"), QStringLiteral(" \r\n\t "), QString(),
                       QStringLiteral("<p>2</p>")}
        << false << false << QStringLiteral("<p>1</p><p>2</p>");
    // The open div and b are closed at the end of their own fragment, so the next paragraph
    // becomes a sibling instead of landing inside the bold text.
    QTest::newRow("an unclosed tag ends with its fragment")
        << QStringList{QStringLiteral("<div><b>1"), QStringLiteral("<p>2</p>")} << false << false
        << QStringLiteral("<div><b>1</b></div><p>2</p>");
    // Quotes, a backslash, a newline, U+2028 and non-ASCII text must come out as markup exactly as
    // given; the second fragment would remove the body if it were ever read as script.
    const QStringList awkward{QStringLiteral("<p title=\"a'b\">\"\\</p>"),
                              QStringLiteral("<p>');document.body.remove();('</p>"),
                              QStringLiteral("<p>a\nb\u2028c 行情 \U0001F600</p>")};
    QTest::newRow("quotes, backslashes and line breaks stay text")
        << awkward << false << false << awkward.join(QString());
}

void TestHtmlView::appendsKeepTheirOrder()
{
    QFETCH(QStringList, fragments);
    QFETCH(bool, afterLoad);
    QFETCH(bool, turnBetween);
    QFETCH(QString, expected);

    // Chooses whether writes begin while the cleared document is still loading or only after
    // loadFinished.
    if (afterLoad)
        ClearAndWait(FView.get());
    else
        ClearView(FView.get());
    for (const QString& html : fragments) {
        FView->WriteHtmlToWeb(html, true, true);
        if (turnBetween)
            QCoreApplication::processEvents();
    }
    // Polls because the writes are queued; BodyHtml keeps answering the stale marker until the new
    // document holds them.
    QTRY_COMPARE(BodyHtml(FView.get()), expected);
}

void TestHtmlView::bodyRestyle_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("scrollToEnd");
    QTest::addColumn<bool>("keepScrollBar");
    // Each expected value lists overflow, marginBottom, bgColor and whether the view ended
    // scrolled to the bottom, joined by bars.
    QTest::addColumn<QString>("expected"); // overflow|marginBottom|bgColor|at end

    // With no hint and both flags on, overflow stays unset, so the full compared string is
    // "none|0px||0px||true".
    QTest::newRow("chat area") << QString() << true << true << QStringLiteral("|0px||true");
    QTest::newRow("no scroll bar, no scrolling")
        << QString() << false << false << QStringLiteral("hidden|0px||false");
    // The "webzhilin" hint adds an 8px bottom margin and a white bgColor on top of the chat
    // settings.
    QTest::newRow("webzhilin") << QStringLiteral("webzhilin") << true << true
                               << QStringLiteral("|8px|#FFFFFF|true");
    // Another hint with keepScrollBar off hides overflow but still scrolls to the end.
    QTest::newRow("other hint") << QStringLiteral("webpublic") << true << false
                                << QStringLiteral("hidden|0px||true");
}

void TestHtmlView::bodyRestyle()
{
    QFETCH(QString, hint);
    QFETCH(bool, scrollToEnd);
    QFETCH(bool, keepScrollBar);
    QFETCH(QString, expected);

    ClearAndWait(FView.get());
    FView->SetHint(hint);
    // Eighty paragraphs make the page far taller than the 300-pixel view, which the "at end" check
    // needs.
    FView->WriteHtmlToWeb(QStringLiteral("<p>line</p>").repeated(80) +
                              QStringLiteral("<p id=\"last\">end</p>"),
                          scrollToEnd, keepScrollBar);
    QTRY_VERIFY(HasElement(FView.get(), QStringLiteral("last")));
    // Scrolling waits for the next frame.
    const auto state = [this] {
        // "At end" requires content over twice the viewport and scrollY + innerHeight ≥
        // scrollHeight − 1; e.g. innerHeight 300 and scrollHeight 1500 need scrollY ≥ 1199, the 1
        // absorbing fractional scrolling.
        return Eval(FView.get(),
                    QStringLiteral("const b=document.body,s=b.style,e=document.scrollingElement;"
                                   "[s.borderStyle,s.marginTop,s.overflow,s.marginBottom,b.bgColor,"
                                   "e.scrollHeight>innerHeight*2&&scrollY+innerHeight>=e.scrollHeight-1]"
                                   ".join('|')"))
            .toString();
    };
    // The fixed prefix says every case clears the body's border style and top margin.
    QTRY_COMPARE(state(), QStringLiteral("none|0px|") + expected);
}

void TestHtmlView::pictureSourceChangeReloads_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<int>("width");

    QTest::newRow("local path") << FPaths->ImagesPath() + QLatin1String("b.png") << 11;
    QTest::newRow("file URL") << QUrl::fromLocalFile(FPaths->ImagesPath() + QLatin1String("b.png")).toString()
                              << 11;
    // The server ignores the path, so this source always yields the 17-pixel picture.
    QTest::newRow("chat server")
        << QStringLiteral("http://127.0.0.1:%1/chat/images/x.jpg").arg(FHttp.serverPort()) << 17;
}

void TestHtmlView::pictureSourceChangeReloads()
{
    QFETCH(QString, src);
    QFETCH(int, width);

    // Not waiting for load: the image write is queued against the document that is still replacing
    // the old one.
    ClearView(FView.get());
    // The wait picture is a local file too.
    FView->WriteHtmlToWeb(
        QStringLiteral("<img id=\"pic\" src=\"%1\">").arg(FPaths->ImagesPath() + QLatin1String("a.png")),
        true, true);
    // While a new source loads, naturalWidth may still give the old picture's.
    const QString naturalWidth =
        QStringLiteral("const p=document.getElementById('pic');"
                       "document.documentElement.dataset.stale||!p||!p.complete?-1:p.naturalWidth");
    // The script answers -1 while the document is stale, the image is missing or still loading, so
    // 5 proves a.png itself has loaded.
    QTRY_COMPARE(Eval(FView.get(), naturalWidth).toInt(), 5);
    FView->SetImageSrc(QStringLiteral("pic"), src);
    // The expected width identifies which file or server picture the new source actually loaded.
    QTRY_COMPARE(Eval(FView.get(), naturalWidth).toInt(), width);
}

void TestHtmlView::elementProperties()
{
    ClearView(FView.get());
    // The setters below are issued right after this write without waiting for it to show up in the
    // page.
    FView->WriteHtmlToWeb(QStringLiteral("<input id=\"f\" value=\"old\"><img id=\"g\" src=\"%1\">")
                              .arg(FPaths->ImagesPath() + QLatin1String("a.png")),
                          false, true);
    // A missing element costs nothing of what follows.
    FView->SetElementValue(QStringLiteral("missing"), QStringLiteral("x"));
    // Non-ASCII text, a double quote and a backslash must reach the input's value verbatim.
    FView->SetElementValue(QStringLiteral("f"), QStringLiteral("新值 \"q\" \\"));
    FView->SetElementWidth(QStringLiteral("g"), 40);
    FView->SetElementHeight(QStringLiteral("g"), 30);
    // Optional chaining makes a missing element give undefined, which join turns into an empty
    // slot instead of throwing.
    QTRY_COMPARE(
        Eval(FView.get(), QStringLiteral("const d=document;"
                                         "[d.getElementById('f')?.value,d.getElementById('g')?.width,"
                                         "d.getElementById('g')?.height].join('|')"))
            .toString(),
        QStringLiteral("新值 \"q\" \\|40|30"));
}

void TestHtmlView::clearEmptiesTheView()
{
    ClearAndWait(FView.get());
    // Append has already waited, so the direct QCOMPARE needs no polling.
    Append(FView.get(), QStringLiteral("<p>old</p>"));
    QCOMPARE(BodyHtml(FView.get()), QStringLiteral("<p>old</p>"));

    // Queued for the old document, then cleared: nothing of it reaches the new one.
    FView->WriteHtmlToWeb(QStringLiteral("<p>dropped</p>"), true, true);
    // The queued "dropped" write comes before this clear, so the new document must show only
    // "new".
    ClearView(FView.get());
    FView->WriteHtmlToWeb(QStringLiteral("<p>new</p>"), true, true);
    QTRY_COMPARE(BodyHtml(FView.get()), QStringLiteral("<p>new</p>"));

    // Loading about:blank empties the body, yet the view's url is expected to be BinPath's file
    // URL, not about:blank.
    QVERIFY(FView->LoadAddress(QStringLiteral("about:blank")));
    QTRY_COMPARE(BodyHtml(FView.get()), QString());
    QCOMPARE(FView->url(), QUrl::fromLocalFile(FPaths->BinPath()));
}

void TestHtmlView::blankLinkRaisesNewWindow_data()
{
    QTest::addColumn<TAction>("action");
    QTest::addColumn<bool>("loadsHere");
    QTest::addColumn<bool>("loadsInWindow");

    // Each action maps to where target.html should load: this view, nowhere, or the second view
    // passed back in the answer.
    QTest::newRow("open here") << TAction::OpenHere << true << false;
    QTest::newRow("cancel") << TAction::Cancel << false << false;
    QTest::newRow("program window") << TAction::OpenInWindow << false << true;
}

void TestHtmlView::blankLinkRaisesNewWindow()
{
    QFETCH(TAction, action);
    QFETCH(bool, loadsHere);
    QFETCH(bool, loadsInWindow);

    const QUrl target = QUrl::fromLocalFile(FDir.filePath(QStringLiteral("target.html")));
    ClearAndWait(FView.get());
    // The second view is cleared too so its loadStarted spy starts from a settled document.
    ClearAndWait(FScriptView.get());
    Append(FView.get(),
           QStringLiteral("<a id=\"l\" href=\"%1\" target=\"_blank\">open</a>").arg(target.toString()));

    QList<QUrl> asked;
    // Records each offered URL and answers with the row's action and the scripts-on view as the
    // window to use.
    FView->SetOnNewWindow([&](const QUrl& url) {
        asked << url;
        return THtmlView::TNewWindowAnswer{action, FScriptView.get()};
    });
    // Spies are attached before the click so any load it triggers is counted.
    QSignalSpy hereStarted(FView.get(), &QWebEngineView::loadStarted);
    QSignalSpy otherStarted(FScriptView.get(), &QWebEngineView::loadStarted);
    Click(FView.get(), QStringLiteral("l"));
    QTRY_COMPARE(asked, QList<QUrl>{target});

    if (loadsHere)
        QTRY_COMPARE(FView->url(), target);
    if (loadsInWindow)
        QTRY_COMPARE(FScriptView->url(), target);
    // A round trip to the page lets any load that was going to start do so.
    QVERIFY(!BodyHtml(FScriptView.get()).contains(QLatin1String("<no answer>")));
    if (!loadsHere) {
        // With Cancel or OpenInWindow this view started no load and still shows its link.
        QCOMPARE(hereStarted.count(), 0);
        QVERIFY(HasElement(FView.get(), QStringLiteral("l")));
    }
    if (!loadsInWindow)
        QCOMPARE(otherStarted.count(), 0);
}

void TestHtmlView::linkClickOffersBeforeNavigate_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << true;
    QTest::newRow("allowed") << false;
}

void TestHtmlView::linkClickOffersBeforeNavigate()
{
    QFETCH(bool, cancel);

    const QUrl target = QUrl::fromLocalFile(FDir.filePath(QStringLiteral("target.html")));
    ClearAndWait(FView.get());
    Append(FView.get(), QStringLiteral("<a id=\"l\" href=\"%1\">open</a>").arg(target.toString()));
    QList<QUrl> asked;
    // The handler sees each link target and sets Cancel from the row.
    FView->SetOnBeforeNavigate([&](const QUrl& url, bool& Cancel) {
        asked << url;
        Cancel = cancel;
    });
    Click(FView.get(), QStringLiteral("l"));
    QTRY_COMPARE(asked, QList<QUrl>{target});
    if (cancel) {
        QVERIFY(HasElement(FView.get(), QStringLiteral("l")));
        // A refused link leaves the view on the URL it had after ClearAndWait.
        QCOMPARE(FView->url(), QUrl::fromLocalFile(FPaths->BinPath()));
        // The refused load leaves the view taking appends.
        Append(FView.get(), QStringLiteral("<p>after</p>"));
    } else {
        QTRY_COMPARE(FView->url(), target);
        QTRY_COMPARE(BodyHtml(FView.get()), QStringLiteral("<p>target</p>"));
    }
    // Loads asked of the view itself are not offered.
    FView->LoadAddress(FDir.filePath(QStringLiteral("other.html")));
    QTRY_COMPARE(BodyHtml(FView.get()), QStringLiteral("<p>other</p>"));
    QCOMPARE(asked.size(), 1);
}

void TestHtmlView::pageScripts_data()
{
    QTest::addColumn<bool>("scriptsOn");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("ran");

    // The rows with page scripts on show that each probe sees a script that runs.
    for (bool on : {false, true}) {
        // An appended script element is expected never to run; an onerror attribute and a script
        // in a notice file run only in the scripts-on view.
        const char* view = on ? "scripts on" : "scripts off";
        QTest::addRow("%s: script in appended HTML", view) << on << QStringLiteral("append script") << false;
        QTest::addRow("%s: onerror in appended HTML", view) << on << QStringLiteral("onerror") << on;
        QTest::addRow("%s: script in a notice file", view) << on << QStringLiteral("notice script") << on;
    }
}

void TestHtmlView::pageScripts()
{
    QFETCH(bool, scriptsOn);
    QFETCH(QString, probe);
    QFETCH(bool, ran);

    THtmlView* view = scriptsOn ? FScriptView.get() : FView.get();
    // Every probe sets the same flag on the body, checked at the end.
    const QString mark = QStringLiteral("document.body.dataset.ran='1'");
    ClearAndWait(view);
    if (probe == QLatin1String("append script")) {
        Append(view, QStringLiteral("<script>%1</script>").arg(mark));
    } else if (probe == QLatin1String("onerror")) {
        Append(view, QStringLiteral("<img id=\"t\" onerror=\"%1\">").arg(mark));
        // Our listener comes after the attribute's, so once it has run the page's has had its turn.
        Eval(view, QStringLiteral("const t=document.getElementById('t');"
                                  "t.addEventListener('error',()=>{document.body.dataset.seen='1'});"
                                  "t.src='missing.png'"));
        // Waiting on our listener's flag guarantees the page's onerror attribute had its chance
        // before the final check.
        QTRY_COMPARE(Eval(view, QStringLiteral("document.body.dataset.seen")).toString(),
                     QStringLiteral("1"));
    } else {
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        // The notice file is written and loaded into this view; the signal spy waits for that
        // load.
        QVERIFY(view->WriteHtmlFile(THtmlView::SysNotice,
                                    QStringLiteral("<p>n</p><script>%1</script>").arg(mark),
                                    QStringLiteral("alice")));
        QVERIFY(loaded.wait(10000));
        // Only the first eight characters are compared because the script element follows the
        // paragraph in the body.
        QCOMPARE(BodyHtml(view).left(8), QStringLiteral("<p>n</p>"));
    }
    // Unset data gives undefined, so the strict comparison is false when the script never ran.
    QCOMPARE(Eval(view, QStringLiteral("document.body.dataset.ran==='1'")).toBool(), ran);
}

void TestHtmlView::noticeFiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");

    // Each kind writes a file named for it under Users/<account> in the temporary directory.
    QTest::newRow("system") << int(THtmlView::SysNotice) << QStringLiteral("Users/bob/SysNotice.html");
    QTest::newRow("department") << int(THtmlView::DeptNotice) << QStringLiteral("Users/bob/DeptNotice.html");
    QTest::newRow("room") << int(THtmlView::RoomNotice) << QStringLiteral("Users/bob/RoomNotice.html");
}

void TestHtmlView::noticeFiles()
{
    QFETCH(int, kind);
    QFETCH(QString, file);

    const QString html = QStringLiteral("<p style=\"color:red\">系统公告 %1</p>").arg(kind);
    const QString path = FDir.filePath(file);
    // Removed first so the read-back cannot pass on a file left by an earlier row.
    QFile::remove(path);
    QSignalSpy loaded(FView.get(), &QWebEngineView::loadFinished);
    QVERIFY(FView->WriteHtmlFile(kind, html, QStringLiteral("bob")));
    // The written file holds the notice as UTF-8 bytes.
    QVERIFY(ReadBytes(path).contains(html.toUtf8()));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(FView->url(), QUrl::fromLocalFile(path));
    // Read back as text: the file's bytes were decoded as UTF-8.
    QCOMPARE(Eval(FView.get(), QStringLiteral("document.body.innerText")).toString(),
             QStringLiteral("系统公告 %1").arg(kind));
}

void TestHtmlView::noticeFileRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("user");

    // Kinds 3 and -1, an account with a parent-folder step and an empty account must each be
    // refused.
    QTest::newRow("unknown kind") << 3 << QStringLiteral("carol");
    QTest::newRow("negative kind") << -1 << QStringLiteral("carol");
    QTest::newRow("account leaving the Users folder") << 0 << QStringLiteral("../carol");
    QTest::newRow("no account") << 1 << QString();
}

void TestHtmlView::noticeFileRefused()
{
    QFETCH(int, kind);
    QFETCH(QString, user);

    ClearAndWait(FView.get());
    Append(FView.get(), QStringLiteral("<p>kept</p>"));
    // A listing of the directory before the call proves that a refused notice creates no file or
    // folder.
    const QStringList before = Entries(FDir.path());
    QVERIFY(!FView->WriteHtmlFile(kind, QStringLiteral("<p>notice</p>"), user));
    QCOMPARE(Entries(FDir.path()), before);
    // Refusal also leaves the current document and its content untouched.
    QCOMPARE(BodyHtml(FView.get()), QStringLiteral("<p>kept</p>"));
}

void TestHtmlView::loadEvents()
{
    QList<std::pair<bool, int>> progress;
    QList<std::pair<int, bool>> commands;
    int completed = 0;
    // These lambdas capture locals by reference; init clears them before the next test.
    FView->SetOnProgress([&](bool visible, int percent) { progress << std::pair{visible, percent}; });
    FView->SetOnCommandStateChange([&](int command, bool enabled) {
        commands << std::pair{command, enabled};
    });
    FView->SetOnDocumentComplete([&] { ++completed; });

    // A blank address is refused and returns false.
    QVERIFY(!FView->LoadAddress(QStringLiteral("  ")));
    // Clearing history makes the view report the Back command as disabled.
    FView->history()->clear();
    QTRY_VERIFY(commands.contains(std::pair{int(THtmlView::CommandBack), false}));
    ClearAndWait(FView.get());
    QVERIFY(FView->LoadAddress(FDir.filePath(QStringLiteral("target.html"))));
    // Two completions: one for the cleared document and one for target.html.
    QTRY_COMPARE(completed, 2);
    QVERIFY(progress.contains(std::pair{true, 100}));
    // Progress reaches 100 while shown and ends hidden at 0.
    QCOMPARE(progress.last(), std::pair(false, 0));
    // After the second page, history has an entry to go back to.
    QCOMPARE(commands.last(), std::pair(int(THtmlView::CommandBack), true));

    commands.clear();
    // Going back enables Forward and completes a third document.
    FView->back();
    QTRY_VERIFY(commands.contains(std::pair{int(THtmlView::CommandForward), true}));
    QTRY_COMPARE(completed, 3);
    // Going forward again disables Forward and brings target.html back.
    FView->forward();
    QTRY_VERIFY(commands.contains(std::pair{int(THtmlView::CommandForward), false}));
    QTRY_COMPARE(BodyHtml(FView.get()), QStringLiteral("<p>target</p>"));
}

void TestHtmlView::noContextMenu()
{
    ClearAndWait(FView.get());
    Append(FView.get(), QStringLiteral("<p id=\"p\">text</p>"));
    // A right click is where a context menu would normally open.
    Click(FView.get(), QStringLiteral("p"), Qt::RightButton);
    // A round trip to the page: a menu would have been asked for by now.
    QCOMPARE(BodyHtml(FView.get()), QStringLiteral("<p id=\"p\">text</p>"));
    // No popup widget, so no context menu was shown.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

// QTEST_MAIN builds the application object the views need and runs each private slot as a test,
// with init before every one.
QTEST_MAIN(TestHtmlView)
#include "tst_env_htmlview.moc"
