/*
 * Shows pages in a web view and feeds them HTML fragments and element changes as JavaScript
 * statements. Appends and property sets pass through Enqueue into FQueued. A zero-interval
 * single-shot timer runs only while the current document is loaded, and it fires FlushScripts.
 * FlushScripts wraps the whole queue in one function that defines the helpers a and p, adds the
 * body restyle and the scroll to the end, and runs it in the application world. Loads started here
 * go through LoadUrl or LoadBlank, which drop the queue first; LoadFinished marks the document
 * loaded and sends what waited. Page signals reach optional handler callbacks.
 */
#include "THtmlView.h"

#include "TPathInfo.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace {

// Text as a JavaScript string literal, so HTML never becomes script text.
QString ScriptString(const QString& text)
{
    // Quotes and backslashes get a backslash, so the literal cannot end early; markup such as "<"
    // is left alone, because it is inert inside a string.
    QString out;
    // Room for the text, about one escape in eight characters, and the two quotes.
    out.reserve(text.size() + text.size() / 8 + 2);
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += u'\\';
            out += c;
        } else if (u < 0x20 || u == 0x2028 || u == 0x2029 || c.isSurrogate()) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

} // namespace

THtmlView::THtmlView(const TPathInfo& Paths, TPageScripts Scripts, QWidget* Parent)
    : QWebEngineView(Parent), FPaths(Paths)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    QWebEngineSettings* s = settings();
    // With Off, page scripts are disabled but local documents may load remote pictures; with On it
    // is the other way round.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, Scripts == TPageScripts::On);
    // A local document (the blank document, notice files) may otherwise show no
    // picture from the chat server. This also lifts the same-origin rule for its
    // scripts, so only views that run none get it.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, Scripts == TPageScripts::Off);

    // A zero interval fires on the next event-loop turn, so everything queued within one turn goes
    // out as a single script; starting the timer again before it fires still gives one run.
    FFlushTimer.setSingleShot(true);
    FFlushTimer.setInterval(0);
    connect(&FFlushTimer, &QTimer::timeout, this, &THtmlView::FlushScripts);

    QWebEnginePage* p = page();
    connect(p, &QWebEnginePage::loadStarted, this, &THtmlView::LoadStarted);
    connect(p, &QWebEnginePage::loadProgress, this, [this](int percent) {
        if (FOnProgress)
            FOnProgress(true, percent);
    });
    connect(p, &QWebEnginePage::loadFinished, this, &THtmlView::LoadFinished);
    connect(p, &QWebEnginePage::navigationRequested, this, &THtmlView::NavigationRequested);
    connect(p, &QWebEnginePage::newWindowRequested, this, &THtmlView::NewWindowRequested);
    // The page's back and forward actions report their enabled state to the command-state handler
    // as CommandForward and CommandBack.
    connect(pageAction(QWebEnginePage::Forward), &QAction::enabledChanged, this, [this](bool enabled) {
        if (FOnCommandStateChange)
            FOnCommandStateChange(CommandForward, enabled);
    });
    connect(pageAction(QWebEnginePage::Back), &QAction::enabledChanged, this, [this](bool enabled) {
        if (FOnCommandStateChange)
            FOnCommandStateChange(CommandBack, enabled);
    });

    // Every view starts on the blank document; anything written before that load finishes waits in
    // the queue until LoadFinished.
    LoadBlank();
}

bool THtmlView::LoadAddress(const QString& Address)
{
    const QString address = Address.trimmed();
    // Any spelling of about:blank gets this class's blank document rather than Chromium's.
    if (address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) {
        LoadBlank();
        return true;
    }
    // fromUserInput turns a local path into a file URL and a bare host name into a web URL; an
    // empty or invalid result returns false and leaves the current document alone.
    const QUrl url = QUrl::fromUserInput(address);
    if (address.isEmpty() || !url.isValid())
        return false;
    LoadUrl(url);
    return true;
}

void THtmlView::WriteHtmlToWeb(const QString& Html, bool ScrollToEnd, bool KeepScrollBar)
{
    // Whitespace-only HTML is skipped entirely, including the restyle and the scroll it would
    // otherwise request.
    if (Html.trimmed().isEmpty())
        return;
    Enqueue(QLatin1String("a(") + ScriptString(Html) + QLatin1String(");"));
    RestyleBody(KeepScrollBar);
    // OR-ing keeps a scroll request made earlier in the same turn; the flag is reset only by a
    // flush or a new load.
    FScrollToEnd = FScrollToEnd || ScrollToEnd;
}

void THtmlView::Clear()
{
    LoadBlank();
}

bool THtmlView::WriteHtmlFile(int Kind, const QString& Html, const QString& UserID)
{
    QString path;
    switch (Kind) {
    case SysNotice:
        path = FPaths.GetSysNoticeFile(UserID);
        break;
    case DeptNotice:
        path = FPaths.GetDeptNoticeFile(UserID);
        break;
    case RoomNotice:
        path = FPaths.GetRoomNoticeFile(UserID);
        break;
    default:
        return false;
    }
    // An empty path, which the path lookup gives for an unusable account, writes nothing.
    if (path.isEmpty())
        return false;
    // The mkpath result is not checked; a folder that cannot be made shows up as the open below
    // failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The first charset declaration wins, so one inside Html cannot contradict the bytes.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the notice only on commit, so a failed
    // write leaves the previous notice file intact.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<meta charset=\"utf-8\">\n");
    file.write(Html.toUtf8());
    if (!file.commit())
        return false;
    // Loading the file starts a new document, so anything still queued for the current one is
    // dropped.
    LoadUrl(QUrl::fromLocalFile(path));
    return true;
}

void THtmlView::SetImageSrc(const QString& Id, const QString& Src)
{
    SetElementProperty(Id, QLatin1String("src"), ScriptString(Src));
    // Every picture change also asks for a scroll to the end with the next flush.
    FScrollToEnd = true;
}

void THtmlView::SetElementValue(const QString& Id, const QString& Value)
{
    SetElementProperty(Id, QLatin1String("value"), ScriptString(Value));
}

void THtmlView::SetElementWidth(const QString& Id, int Width)
{
    // Width and height go out as bare numbers, not quoted strings; for example, 120 queues
    // p("id","width",120);.
    SetElementProperty(Id, QLatin1String("width"), QString::number(Width));
}

void THtmlView::SetElementHeight(const QString& Id, int Height)
{
    SetElementProperty(Id, QLatin1String("height"), QString::number(Height));
}

void THtmlView::RestyleBody(bool KeepScrollBar)
{
    FRestyle = true;
    FHideScrollBar = FHideScrollBar || !KeepScrollBar;
    // Without a loaded document the flags only wait; LoadFinished sends them with the queued
    // statements.
    if (FLoaded)
        FFlushTimer.start();
}

void THtmlView::LoadUrl(const QUrl& Url)
{
    ForgetQueuedScripts();
    load(Url);
}

void THtmlView::LoadBlank()
{
    ForgetQueuedScripts();
    // An empty document whose base URL is the program folder, so relative picture paths resolve
    // there.
    setHtml(QString(), QUrl::fromLocalFile(FPaths.BinPath()));
}

// What was queued for the document being replaced would land in the new one.
void THtmlView::ForgetQueuedScripts()
{
    // Until the new document reports loadFinished, calls only queue and the timer stays off.
    FLoaded = false;
    FQueued.clear();
    FRestyle = FHideScrollBar = FScrollToEnd = false;
    FFlushTimer.stop();
}

void THtmlView::Enqueue(const QString& Statement)
{
    FQueued << Statement;
    if (FLoaded)
        FFlushTimer.start();
}

void THtmlView::SetElementProperty(const QString& Id, QLatin1String Property, const QString& ScriptValue)
{
    // Gives, for example, p("pic1","src","a.png");. The property name is inserted unescaped, so it
    // must be a fixed ASCII name; ScriptValue must already be a JavaScript expression.
    Enqueue(QLatin1String("p(") + ScriptString(Id) + QLatin1String(",\"") + Property + QLatin1String("\",") +
            ScriptValue + QLatin1String(");"));
}

void THtmlView::FlushScripts()
{
    FFlushTimer.stop();
    // A scrollbar flag without a restyle request is not a reason to run anything.
    if (!FLoaded || (FQueued.isEmpty() && !FRestyle && !FScrollToEnd))
        return;
    // Failures are ignored one statement at a time, as a document without the
    // element or without a body is no reason to drop the rest.
    QString script =
        QStringLiteral("(function(){const d=document,b=d.body||d.documentElement;"
                       "function a(h){try{b.insertAdjacentHTML('beforeend',h)}catch(e){}}"
                       "function p(i,n,v){try{const e=d.getElementById(i);if(e)e[n]=v}catch(x){}}");
    for (const QString& statement : std::as_const(FQueued))
        script += statement;
    // The restyle removes the body's border and margin, hides overflow only when some append in
    // this batch did not keep the scrollbar, and adds the "webzhilin" extras through the legacy
    // bgColor attribute.
    if (FRestyle) {
        script += QLatin1String("try{const s=b.style;s.border='none';s.margin='0px';");
        if (FHideScrollBar)
            script += QLatin1String("s.overflow='hidden';");
        if (FHint == QLatin1String("webzhilin"))
            script += QLatin1String("s.marginBottom='8px';b.bgColor='#FFFFFF';");
        script += QLatin1String("}catch(e){}");
    }
    // Scrolling now would lay the page out once per script; at the next frame,
    // once for every script of that frame (the flag lives in our world's window).
    if (FScrollToEnd)
        script += QLatin1String("if(!window.kvScrollQueued){window.kvScrollQueued=true;"
                                "requestAnimationFrame(()=>{window.kvScrollQueued=false;"
                                "try{scrollTo(0,(d.scrollingElement||b).scrollHeight)}catch(e){}})}");
    script += QLatin1String("})()");
    // Cleared before the call, so anything queued from here on goes into the next batch.
    FQueued.clear();
    FRestyle = FHideScrollBar = FScrollToEnd = false;
    // In the application world, page scripts cannot redefine a or p, and they cannot see
    // window.kvScrollQueued.
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void THtmlView::LoadStarted()
{
    // Page-started navigations also land here, which stops flushing until their document finishes.
    FLoaded = false;
    if (FOnProgress)
        FOnProgress(true, 0);
}

void THtmlView::LoadFinished()
{
    // The load's ok flag is not read, so queued scripts also run on a document that failed to
    // load.
    FLoaded = true;
    if (FOnProgress)
        FOnProgress(false, 0);
    // The flush comes before the document-complete handler; writes that the handler makes are
    // queued and go out on the timer's next turn.
    FlushScripts();
    if (FOnDocumentComplete)
        FOnDocumentComplete();
}

void THtmlView::NavigationRequested(QWebEngineNavigationRequest& Request)
{
    if (!FOnBeforeNavigate || !Request.isMainFrame())
        return;
    // Typed, back/forward and reload navigations pass without asking the handler; navigations that
    // are not rejected proceed.
    switch (Request.navigationType()) {
    case QWebEngineNavigationRequest::TypedNavigation:
    case QWebEngineNavigationRequest::BackForwardNavigation:
    case QWebEngineNavigationRequest::ReloadNavigation:
        return;
    default:
        break;
    }
    bool cancel = false;
    FOnBeforeNavigate(Request.url(), cancel);
    if (cancel)
        Request.reject();
}

void THtmlView::NewWindowRequested(QWebEngineNewWindowRequest& Request)
{
    if (!FOnNewWindow)
        return;
    const QUrl url = Request.requestedUrl();
    // The request is never opened as a new page; its URL is loaded into the chosen view instead,
    // and Cancel or a null Window opens nothing.
    const TNewWindowAnswer answer = FOnNewWindow(url);
    // Loading from inside Chromium's new-window callback is left to the next turn.
    QPointer<THtmlView> target;
    if (answer.Action == TNewWindowAction::OpenHere)
        target = this;
    else if (answer.Action == TNewWindowAction::OpenInWindow)
        target = answer.Window;
    if (target)
        QTimer::singleShot(0, target, [target, url] { target->LoadUrl(url); });
}
