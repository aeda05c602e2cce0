#pragma once

#include "TFileShareWindow.h"
#include "TFontSetting.h"
#include "TFormRegistry.h"
#include "TTalkWindow.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class TContactTree;
class TCredentialStore;
class TDataManage;
class THintNoticeHost;
class THtmlSanitizer;
class THtmlView;
class TPathInfo;
class TServiceSettings;
class TVrxAppClient;
class TdmMain;
class TfrmLogin;
struct TMeInfo;
struct TMessageItem;
struct TPhoneMesItem;
struct TRoomItem;

// The main window: contact tree, client events, notices, reconnection, tabs,
// menus and exit. It owns the application client and the message archive.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int TryConnectInterval = 15000; // ms
    static constexpr int MaxTryConnectTimes = 3;

    TfrmMain(TdmMain& DmMain, TCredentialStore& Store, const TPathInfo& Paths, QWidget* Parent = nullptr);
    ~TfrmMain() override;

    TVrxAppClient& AppClient() { return *FAppClient; }
    TDataManage& Archive() { return *FArchive; }
    TContactTree* ContactTree() const { return TreeUserList; }
    TfrmLogin* LoginForm() const;
    THintNoticeHost& HintNotices() { return *FHintNotices; }

    // Start-up: runs the login modally; true when the user is logged in.
    bool ShowLoginForm();
    // The same login window without a nested loop; Finished reports the outcome.
    TfrmLogin* OpenLoginForm();
    // What follows a successful login: the user's options, the first tab and
    // the permission rule.
    void FinishStartup();

    // Services to other windows.
    TTalkWindow* ShowTalkForm(const QString& UserID, bool IsUserDo);
    TTalkWindow* FindTalkForm(const QString& UserID) const { return FTalkForms.Find(UserID); }
    void RemoveTalkForm(const TTalkWindow* TalkForm) { FTalkForms.Remove(TalkForm); }
    TFileShareWindow* ShowFileShareForm(const QString& UserID);
    TFileShareWindow* FindFileShareForm(const QString& UserID) const { return FFileShareForms.Find(UserID); }
    void RemoveFileShareForm(const TFileShareWindow* Form) { FFileShareForms.Remove(Form); }
    void ShowHintNotice(const QString& Title, const QString& Html);
    bool OpenChildForm(const std::function<QWidget*()>& CreateForm, const QString& TCaption);
    bool FindPage(const QString& Caption);
    // Talk and file-share windows are made by their own subsystems.
    void SetTalkFormFactory(std::function<TTalkWindow*(const QString& UserID)> Factory);
    void SetFileShareFormFactory(std::function<TFileShareWindow*(const QString& UserID)> Factory);

    // An upload worker's picture is on the server (called blocking-queued from the worker).
    Q_INVOKABLE void RoomImageUploaded(const QString& FileName, int RoomID);
    Q_INVOKABLE void ImImageUploaded(const QString& FileName, const QString& UserID);

    // Reconnection, visible for tests; run by tmrTryConnect.
    void TryConnectTick();
    void SetTryConnectInterval(int Milliseconds);
    int TryConnectTimes() const { return FTryConnectTimes; }
    bool IsReconnectPanelShown() const;
    bool IsReconnectButtonShown() const;
    QString ReconnectHint() const;
    QString StatusPanel(int Index) const;

    // The options of the logged-in user.
    bool IsOpenMessage() const;
    bool IsOpenRoomSound() const;
    bool IsOpenImSound() const;
    const TFontSetting& IMMessageFont() const { return FIMMessageFont; }
    void LoadUserOptions();
    void SaveUserOptions();

    QMenuBar* MainMenu() const;
    QToolBar* ToolBar() const { return tbKestrovan; }
    QAction* MenuAction(const QString& Caption) const;
    QMenu* ContactMenu() const { return menuImUser; }
    // Applies the visibility rule of the contact menu for the selected node.
    void PrepareContactMenu();
    QListWidget* SearchList() const { return ListBoxSearch; }
    QLineEdit* SearchBox() const { return edtSearch; }
    QTabWidget* PageControl() const { return MainPageControl; }
    THtmlView* DeptNoticeView() const { return WebDeptNotice; }
    // Rebuilt at every login; the greeting of the welcome pop-up uses the server's hour.
    void LoadUserList();

signals:
    // The process should end now, without the exit steps (forced logout).
    void EndRequested();
    // A confirmed exit has run its steps.
    void QuitRequested();
    // The login window has closed; LoggedIn false ends the process.
    void LoginFinished(bool LoggedIn);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    // Creation.
    void InitMainState();
    void BuildWindow();
    QWidget* BuildLeftPane();
    void BuildToolBar();
    void BuildMainMenu();
    void BuildContactMenu();
    void BuildReconnectPanel();
    void AttachClientHandlers();
    QAction* AddMenuItem(QMenu* Menu, const QString& Caption, int Tag, std::function<void()> Action);
    QAction* AddTabItem(QMenu* Menu, const QString& Caption, int Tag);

    // Client events.
    void AppClientLogin(int errorid);
    void AppClientImFriendList();
    void AppClientUserState(int UserType, int UserCountOnline, const QString& UserID, const QString& NickName,
                            bool IsOnline);
    void AppClientRecNotice(int RoomID, int NoticeType, const QString& Content);
    void AppClientCreateRoom(std::unique_ptr<TRoomItem> RoomItem, const QString& ErrorInfo);
    void AppClientDisConnect();
    void AppClientHeartbeat(bool IsConnect);
    void AppClientRecImSendMes(const TMessageItem& MessageItem);
    void AppClientRecPhoneMes(const TPhoneMesItem& PhoneMesItem);
    void AppClientPhoneSendMes(const TPhoneMesItem& PhoneMesItem);
    void AppClientIMImageUploadEnd(const QString& FromUserID, const QString& ToUserID,
                                   const QString& MD5FileName);
    void AppClientDisConnectUser(const QString& Reason);
    void AppClientAddUserToImUserList(TMeInfo& UserInfo);

    // After a login.
    void AfterLogin();
    void UpdateUserInfo();
    void UpdateNoticeMenus(int UserType);
    void InitUserData();
    void UpdateGroupCaptions();
    void WriteDeptNotice(const QString& Html);
    QString Sanitized(const QString& Html) const;

    // Search and the contact menu.
    void SearchUser(const QString& Text);
    void HideSearchList();
    void SendImMesToSelected();
    void ShowAdviserInfo();
    void ManualReconnect();
    void ShowInputNotice(int NoticeType);
    void ShowDisConnectUser(const QString& UserID, const QString& ShowName);

    // Reconnection and exit.
    void ShowReconnectPanel();
    void HideReconnectPanel();
    void CentreReconnectPanel();
    void PrepareQuit();
    void CloseTab(int Index);
    void ToggleLeftPane();
    void OpenNewsTab();
    bool EnsureCrm();

    TdmMain& FDmMain;
    TCredentialStore& FStore;
    const TPathInfo& FPaths;
    std::unique_ptr<TServiceSettings> FServiceSettings;
    std::unique_ptr<TDataManage> FArchive;
    std::unique_ptr<TVrxAppClient> FAppClient;
    std::unique_ptr<THtmlSanitizer> FSanitizer;
    std::unique_ptr<THintNoticeHost> FHintNotices;
    QPointer<TfrmLogin> FLoginForm;
    TFormRegistry<TTalkWindow> FTalkForms;
    TFormRegistry<TFileShareWindow> FFileShareForms;
    std::function<TTalkWindow*(const QString&)> FTalkFormFactory;
    std::function<TFileShareWindow*(const QString&)> FFileShareFormFactory;
    TFontSetting FIMMessageFont;
    int FTryConnectTimes = 99;
    bool FQuitting = false;
    bool FForcedOut = false;

    // Controls.
    QTabWidget* MainPageControl = nullptr;
    THtmlView* WebSysNotice = nullptr;
    QWidget* PlLeft = nullptr;
    THtmlView* WebDeptNotice = nullptr;
    QGroupBox* GroupContacts = nullptr;
    QLineEdit* edtSearch = nullptr;
    QListWidget* ListBoxSearch = nullptr;
    TContactTree* TreeUserList = nullptr;
    QMenu* menuImUser = nullptr;
    QAction* mnSendImMes = nullptr;
    QAction* mnSendPhoneMes = nullptr;
    QAction* mnViewShareFile = nullptr;
    QAction* mnDisConnectUser = nullptr;
    QAction* mnViewHistory = nullptr;
    QAction* mnbopername = nullptr;
    QAction* mnloginlog = nullptr;
    QFrame* PlTryConnectWait = nullptr;
    QLabel* lbTryConnectHint = nullptr;
    QPushButton* BtnConnect = nullptr;
    QTimer tmrTryConnect;
    QToolBar* tbKestrovan = nullptr;
    QAction* btnWindow = nullptr;
    QAction* mnSendSysNotify = nullptr;
    QAction* mnSendSysNotice = nullptr;
    QAction* mnWeibo = nullptr;
    QAction* mnOpenMessage = nullptr;
    QAction* mnOpenRoomSound = nullptr;
    QAction* mnOpenImSound = nullptr;
    QLabel* StatusPanels[6] = {};
};
