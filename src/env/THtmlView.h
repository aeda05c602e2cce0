#pragma once

#include <QStringList>
#include <QTimer>
#include <QWebEngineView>

#include <functional>

class TPathInfo;
class QWebEngineNavigationRequest;
class QWebEngineNewWindowRequest;

// The HTML view of chat areas, notices and information pages.
//
// Our own scripts run in an isolated world, so they work whether or not the page
// may run JavaScript. Every script operation (appends, picture and field changes)
// is queued and applied in call order once the current document has finished
// loading; what is queued in one event-loop turn goes to the page as one script,
// with the body's restyle and the scroll to the end once, after the last append.
//
// "about:blank" is an empty document whose base is the program folder: unlike
// Chromium's own about:blank it may show local pictures (faces, the wait picture).
class THtmlView : public QWebEngineView
{
    Q_OBJECT

public:
    // Chat, notice and picture views show HTML written by other users: they run no
    // page JavaScript. Views that browse the service's web pages run it.
    enum class TPageScripts
    {
        Off,
        On
    };

    enum class TNewWindowAction
    {
        OpenHere,     // the link replaces this view's page
        Cancel,       // nothing opens; the handler may have loaded the link itself
        OpenInWindow, // the link is loaded into the answer's Window
    };

    struct TNewWindowAnswer
    {
        TNewWindowAction Action = TNewWindowAction::Cancel;
        THtmlView* Window = nullptr;
    };

    enum TCommand
    {
        CommandForward = 1,
        CommandBack = 2,
    };

    enum TNoticeKind
    {
        SysNotice = 0,
        DeptNotice = 1,
        RoomNotice = 2,
    };

    using TDocumentCompleteHandler = std::function<void()>;
    using TBeforeNavigateHandler = std::function<void(const QUrl& Url, bool& Cancel)>;
    using TNewWindowHandler = std::function<TNewWindowAnswer(const QUrl& Url)>;
    using TCommandStateHandler = std::function<void(int Command, bool Enabled)>;
    using TProgressHandler = std::function<void(bool Visible, int Percent)>;

    // Paths (the program's PathInfo()) must outlive the view.
    THtmlView(const TPathInfo& Paths, TPageScripts Scripts, QWidget* Parent = nullptr);

    // A view whose hint is "webzhilin" gets a bottom margin and a white background.
    void SetHint(const QString& Hint) { FHint = Hint; }
    QString Hint() const { return FHint; }

    // A URL, a local file path or "about:blank". False when the address is no URL.
    bool LoadAddress(const QString& Address);
    void WriteHtmlToWeb(const QString& Html, bool ScrollToEnd, bool KeepScrollBar);
    void Clear();
    // Saves Html as the user's notice page of Kind and loads it. False, with nothing
    // written or loaded, for an unknown Kind, an unusable account or a failed write.
    bool WriteHtmlFile(int Kind, const QString& Html, const QString& UserID);
    void SetImageSrc(const QString& Id, const QString& Src);
    void SetElementValue(const QString& Id, const QString& Value);
    void SetElementWidth(const QString& Id, int Width);
    void SetElementHeight(const QString& Id, int Height);
    void RestyleBody(bool KeepScrollBar);

    // Back, forward, refresh and stop are QWebEngineView's back(), forward(),
    // reload() and stop(). Requests of the page to close its window are ignored.

    void SetOnDocumentComplete(TDocumentCompleteHandler Handler) { FOnDocumentComplete = std::move(Handler); }
    // Offered the navigations the page starts (links, forms, redirects), not the
    // loads asked of this class.
    void SetOnBeforeNavigate(TBeforeNavigateHandler Handler) { FOnBeforeNavigate = std::move(Handler); }
    // Without a handler, target=_blank links and window.open do nothing.
    void SetOnNewWindow(TNewWindowHandler Handler) { FOnNewWindow = std::move(Handler); }
    void SetOnCommandStateChange(TCommandStateHandler Handler) { FOnCommandStateChange = std::move(Handler); }
    void SetOnProgress(TProgressHandler Handler) { FOnProgress = std::move(Handler); }

private:
    void LoadUrl(const QUrl& Url);
    void LoadBlank();
    void ForgetQueuedScripts();
    void Enqueue(const QString& Statement);
    void SetElementProperty(const QString& Id, QLatin1String Property, const QString& ScriptValue);
    void FlushScripts();
    void LoadStarted();
    void LoadFinished();
    void NavigationRequested(QWebEngineNavigationRequest& Request);
    void NewWindowRequested(QWebEngineNewWindowRequest& Request);

    const TPathInfo& FPaths;
    QString FHint;
    bool FLoaded = false;
    // Statements waiting for the document, with what the body needs after them.
    QStringList FQueued;
    bool FRestyle = false;
    bool FHideScrollBar = false;
    bool FScrollToEnd = false;
    QTimer FFlushTimer;

    TDocumentCompleteHandler FOnDocumentComplete;
    TBeforeNavigateHandler FOnBeforeNavigate;
    TNewWindowHandler FOnNewWindow;
    TCommandStateHandler FOnCommandStateChange;
    TProgressHandler FOnProgress;
};
