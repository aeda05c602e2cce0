// The main window's handling of the application client's events.
#include "TfrmMain.h"

#include "ChatFiles.h"
#include "ChatFragments.h"
#include "NoticeTexts.h"
#include "TChatSite.h"
#include "TContactTree.h"
#include "TDataManage.h"
#include "THintNoticeHost.h"
#include "THtmlSanitizer.h"
#include "THtmlView.h"
#include "TJsonReader.h"
#include "TLoginContext.h"
#include "TPathInfo.h"
#include "TRememberedPassword.h"
#include "TServiceSettings.h"
#include "TVrxAppClient.h"
#include "TfrmLogin.h"
#include "TfrmReg.h"
#include "UserTypes.h"

#include "TfrmHintNotice.h"
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

// Each client callback is bound to one member handler through a lambda that captures this, so the
// handlers run on the window for as long as the client owned by FAppClient can call them. Two
// events have no handler of their own: the seconds value is written straight into MeInfo, and a
// refused subscription opens a message box directly.
void TfrmMain::AttachClientHandlers()
{
    TVrxAppClient& c = *FAppClient;
    c.SetOnLogin([this](int errorid) { AppClientLogin(errorid); });
    c.SetOnUserState([this](int type, int count, const QString& id, const QString& nick, bool online) {
        AppClientUserState(type, count, id, nick, online);
    });
    c.SetOnRecNotice(
        [this](int room, int type, const QString& content) { AppClientRecNotice(room, type, content); });
    // The room item is moved into the handler, which takes ownership; a null item stands for a
    // failed creation whose text is in the second argument.
    c.SetOnCreateRoom([this](std::unique_ptr<TRoomItem> room, const QString& error) {
        AppClientCreateRoom(std::move(room), error);
    });
    c.SetOnDisConnect([this] { AppClientDisConnect(); });
    c.SetOnHeartbeat([this](bool connected) { AppClientHeartbeat(connected); });
    c.SetOnRecImSendMes([this](const TMessageItem& item) { AppClientRecImSendMes(item); });
    c.SetOnRecPhoneMes([this](const TPhoneMesItem& item) { AppClientRecPhoneMes(item); });
    c.SetOnIMImageUploadEnd([this](const QString& from, const QString& to, const QString& md5) {
        AppClientIMImageUploadEnd(from, to, md5);
    });
    c.SetOnPhoneSendMes([this](const TPhoneMesItem& item) { AppClientPhoneSendMes(item); });
    c.SetOnDisConnectUser([this](const QString& reason) { AppClientDisConnectUser(reason); });
    c.SetOnDecreaseCmsCount([this] { UpdateUserInfo(); });
    // The friend-list text is ignored here; the handler rebuilds the tree from MeInfo.UserList
    // instead.
    c.SetOnImFriendList([this](const QString&) { AppClientImFriendList(); });
    c.SetOnAddUserToImUserList([this](TMeInfo& info) { AppClientAddUserToImUserList(info); });
    c.SetOnGetSeconds([this](const QString& seconds) { FAppClient->MeInfo.Seconds = seconds; });
    // The protocol library has no window: the refused subscription is told here.
    c.SetOnGetCmdCmsFailed(
        [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("提示"), text); });
}

// Opens the login window without modality and returns at once; the outcome arrives later through
// LoginFinished. FLoginForm is a QPointer, so it reads null after the dialog is destroyed, and the
// finished handler sets it to null anyway.
TfrmLogin* TfrmMain::OpenLoginForm()
{
    LoginContext().ClientVersion = TLoginContext::ClientVersionText.toString();
    FLoginForm = new TfrmLogin(*FAppClient, FStore, FPaths, FServiceSettings->PublicSite());
    FLoginForm->setWindowTitle(LoginContext().PartnerPrefix + FLoginForm->windowTitle());
    // The registration dialog is modal and parented to the login form; the connection's context is
    // the form, so the connection ends with it.
    connect(FLoginForm, &TfrmLogin::RegisterRequested, FLoginForm, [this] {
        TfrmReg dialog(FPaths, FLoginForm);
        dialog.exec();
    });
    // IsLogin is read before FLoginForm is cleared, because after the clear AppClientLogin and
    // AppClientImFriendList no longer reach the form. The null test covers a form already
    // destroyed.
    connect(FLoginForm, &QDialog::finished, this, [this](int) {
        const bool loggedIn = FLoginForm && FLoginForm->IsLogin();
        if (loggedIn && FLoginForm->KeyringMissing())
            statusBar()->showMessage(TRememberedPassword::NoStoreMessage.toString(), 15000);
        FLoginForm = nullptr;
        emit LoginFinished(loggedIn);
    });
    FLoginForm->show();
    return FLoginForm;
}

// Runs a nested event loop until LoginFinished arrives, which turns the non-modal OpenLoginForm
// into a blocking call that returns the login result.
bool TfrmMain::ShowLoginForm()
{
    bool loggedIn = false;
    QEventLoop loop;
    // The lambda captures loggedIn and loop by reference. It is connected before the form opens
    // and disconnected before returning, so a later LoginFinished cannot reach these locals.
    auto done = connect(this, &TfrmMain::LoginFinished, &loop, [&](bool value) {
        loggedIn = value;
        loop.quit();
    });
    // ApplicationModal blocks input to every other window while the nested loop runs.
    OpenLoginForm()->setWindowModality(Qt::ApplicationModal);
    loop.exec();
    disconnect(done);
    return loggedIn;
}

void TfrmMain::AppClientLogin(int errorid)
{
    // Answers to automatic re-logins are not reported: the next attempt follows.
    if (FLoginForm)
        FLoginForm->LoginAnswer(errorid);
}

// The same sequence runs for each friend-list event, whether it follows the first login or a
// reconnection. The status text goes to the login form first, then AfterLogin, then the tree is
// rebuilt.
void TfrmMain::AppClientImFriendList()
{
    if (FLoginForm)
        FLoginForm->UpdateStateInfo(QStringLiteral("正在加载网络数据......"));
    AfterLogin();
    LoadUserList();
}

// Besides marking the form as logged in, this resets the reconnection state: the panel is hidden,
// the attempt counter goes from its initial 99, or from any later count, back to 0, and
// tmrTryConnect stops.
void TfrmMain::AfterLogin()
{
    if (FLoginForm)
        FLoginForm->SetIsLogin();
    HideReconnectPanel();
    FTryConnectTimes = 0;
    tmrTryConnect.stop();
    const TMeInfo& me = FAppClient->MeInfo;
    UpdateUserInfo();
    UpdateNoticeMenus(me.UserType);
    InitUserData();
    // The welcome and the department notice follow on the next turn, so the
    // contact tree is built first; both are web pages that take a while.
    QTimer::singleShot(0, this, [this] {
        // MeInfo is read again inside the deferred call instead of being captured, so the values
        // are current when it runs. The greeting is picked from the hour taken from the server's
        // SysTime, followed by two spaces and the operator name.
        const TMeInfo& me = FAppClient->MeInfo;
        const int hour = MainNotices::ServerHour(FAppClient->Settings().SysTime);
        ShowHintNotice(MainNotices::GreetingForHour(hour) + QStringLiteral("  ") + me.OperName,
                       MainNotices::WelcomeHtml(me));
        WriteDeptNotice(FAppClient->Settings().deptnotice);
    });
    // The room list renews its registration itself when it is created.
}

// Refreshes the shared login context and status panels 0 to 4 from MeInfo. It also runs on each
// DecreaseCmsCount event and after a successful phone message, so the displayed figures follow the
// client's values. Panel 5 is set only by AppClientUserState.
void TfrmMain::UpdateUserInfo()
{
    const TMeInfo& me = FAppClient->MeInfo;
    LoginContext().Update(me, FServiceSettings->FtpUser(), FServiceSettings->FtpPassword());
    const TLoginContext& context = LoginContext();
    StatusPanels[0]->setText(QStringLiteral("当前状态：连接"));
    StatusPanels[1]->setText(QStringLiteral("账号：") + context.CurOperID);
    StatusPanels[2]->setText(QStringLiteral("昵称：") + context.CurOperName);
    StatusPanels[3]->setText((me.IBTeach ? QStringLiteral("身份：【VIP】") : QStringLiteral("身份：")) +
                             UserTypeName(me.UserType));
    // OnlineTime is printed with one decimal, so 2.345 hours shows as "2.3".
    StatusPanels[4]->setText(QStringLiteral("等级：") + me.Role + QStringLiteral("，积分：") +
                             QString::number(me.Jifen) + QStringLiteral("，青禾币：") +
                             QString::number(me.Money) + QStringLiteral(",活跃时长：") +
                             QString::number(me.OnlineTime, 'f', 1) + QStringLiteral("小时"));
    // For user type 1, the mnWeibo action and every action of its submenu are hidden. Nothing here
    // makes them visible again for other types.
    if (me.UserType == 1) {
        mnWeibo->setVisible(false);
        for (QAction* item : mnWeibo->menu()->actions())
            item->setVisible(false);
    }
}

// Types 1, 2 and 4 hide both notice actions. Type 3 shows both. Type 99 shows only
// mnSendSysNotify. Any other type leaves both as they were, so a previous login's visibility
// remains.
void TfrmMain::UpdateNoticeMenus(int UserType)
{
    switch (UserType) {
    case 1:
    case 2:
    case 4:
        mnSendSysNotify->setVisible(false);
        mnSendSysNotice->setVisible(false);
        break;
    case 3:
        mnSendSysNotify->setVisible(true);
        mnSendSysNotice->setVisible(true);
        break;
    case 99:
        mnSendSysNotify->setVisible(true);
        mnSendSysNotice->setVisible(false);
        break;
    default:
        break;
    }
}

// The user's data file is ensured before the archive is pointed at that user id.
void TfrmMain::InitUserData()
{
    const QString userId = FAppClient->MeInfo.UserId;
    TDataManage::EnsureUserDataFile(FPaths, userId);
    FArchive->SetUserID(userId);
}

// Server HTML passes through the sanitizer before it is shown or written, both here and in
// WriteDeptNotice.
QString TfrmMain::Sanitized(const QString& Html) const
{
    return FSanitizer->Sanitize(Html);
}

void TfrmMain::WriteDeptNotice(const QString& Html)
{
    WebDeptNotice->WriteHtmlFile(THtmlView::DeptNotice, Sanitized(Html), FAppClient->MeInfo.UserId);
}

// Both the client's friend list and the tree are cleared first, so an empty or blank user list
// leaves an empty tree. The early return comes before updates are disabled, so it never leaves the
// tree frozen.
void TfrmMain::LoadUserList()
{
    TVrxAppClient& client = *FAppClient;
    client.ClearFriendList();
    TreeUserList->ClearUserList();
    const QString& list = client.MeInfo.UserList;
    if (list.trimmed().isEmpty())
        return;
    TreeUserList->setUpdatesEnabled(false);
    TreeUserList->SetLoggedInType(client.MeInfo.UserType);
    TreeUserList->CreateGroups();
    TJsonReader reader;
    reader.Parse(list);
    const TJsonArray users = reader.Root().Array("userlist");
    QList<TMeInfo*> added;
    added.reserve(users.Count());
    for (qsizetype i = 0; i < users.Count(); ++i) {
        // Entries whose id equals the user's own id, compared case-insensitively, are skipped. The
        // raw pointer is taken before the unique_ptr moves into the client; moving the unique_ptr
        // does not move the object it points to.
        std::unique_ptr<TMeInfo> info = TVrxAppClient::ReadFriendEntry(users.Object(i));
        if (info->UserId.compare(client.MeInfo.UserId, Qt::CaseInsensitive) == 0)
            continue;
        added.append(info.get());
        client.AddFriendInfo(std::move(info));
    }
    TreeUserList->AddUserNodes(added);
    UpdateGroupCaptions();
    // Group 3 is expanded only when CreateGroups produced it.
    if (QTreeWidgetItem* staff = TreeUserList->FindGroupNode(3))
        staff->setExpanded(true);
    TreeUserList->setUpdatesEnabled(true);
}

void TfrmMain::UpdateGroupCaptions()
{
    TreeUserList->UpdateGroupCaptions([this](int type) { return FAppClient->GetOnlieUserCountByType(type); });
}

void TfrmMain::AppClientAddUserToImUserList(TMeInfo& UserInfo)
{
    TreeUserList->AddUserNode(UserInfo);
}

// The online count in panel 5 is updated for every event, even for an id that is not in the friend
// list. The tree and group captions change only when the friend already has a node.
void TfrmMain::AppClientUserState(int UserType, int UserCountOnline, const QString& UserID,
                                  const QString& NickName, bool IsOnline)
{
    StatusPanels[5]->setText(QStringLiteral("在线用户：") + QString::number(UserCountOnline));
    TMeInfo* friendInfo = FAppClient->FindFriendInfoByID(UserID);
    if (!friendInfo)
        return;
    friendInfo->IsOnline = IsOnline;
    if (friendInfo->UserNode) {
        TreeUserList->UpdateUserNode(*friendInfo);
        UpdateGroupCaptions();
    }
    if (TTalkWindow* talk = FindTalkForm(UserID))
        talk->RefreshHeadPicture();
    const TMeInfo& me = FAppClient->MeInfo;
    // No popup is shown for the user's own state change, or when the message option is off.
    // Otherwise WantsPresencePopup decides from both user types and the online direction.
    if (UserID.compare(me.UserId, Qt::CaseInsensitive) == 0 || !IsOpenMessage())
        return;
    if (MainNotices::WantsPresencePopup(me.UserType, UserType, IsOnline))
        ShowHintNotice(MainNotices::PresenceTitle(IsOnline),
                       MainNotices::PresenceHtml(UserType, UserID, NickName, IsOnline));
}

// Type 3 updates the department notice page and also pops up the same content. Type 99 only pops
// up. Each path sanitizes the content separately.
void TfrmMain::AppClientRecNotice(int RoomID, int NoticeType, const QString& Content)
{
    Q_UNUSED(RoomID)
    switch (NoticeType) {
    case 3:
        WriteDeptNotice(Content);
        ShowHintNotice(QStringLiteral("系统公告"), Sanitized(Content));
        break;
    case 99:
        ShowHintNotice(QStringLiteral("系统通知"), Sanitized(Content));
        break;
    default:
        // Room notices (2, 4) and gifts (5) belong to the room list, which is
        // not open: they are dropped.
        break;
    }
}

void TfrmMain::AppClientCreateRoom(std::unique_ptr<TRoomItem> RoomItem, const QString& ErrorInfo)
{
    if (!RoomItem) {
        QMessageBox::critical(this, QStringLiteral("错误"), ErrorInfo);
        return;
    }
    // Only the room's creator, matched case-insensitively by WorkUser, gets the success box; rooms
    // created by others pass silently.
    if (RoomItem->WorkUser.compare(FAppClient->MeInfo.UserId, Qt::CaseInsensitive) == 0)
        QMessageBox::information(this, QStringLiteral("提示"),
                                 QStringLiteral("创建专家课堂[") + RoomItem->RoomName +
                                     QStringLiteral("]成功！"));
}

// The sanitized content is split into two forms: Display goes to the talk window and Stored goes
// to the archive. The item is copied so that its Content can hold each form in turn.
void TfrmMain::AppClientRecImSendMes(const TMessageItem& MessageItem)
{
    const TMeInfo& me = FAppClient->MeInfo;
    TChatSite site;
    site.WebHost = FServiceSettings->WebHost();
    site.ImageWebRoot = FAppClient->Settings().ImageWebRoot;
    site.FacePath = FPaths.FacePath();
    site.WaitImgFile = FPaths.WaitImgFile();
    TMessageItem item = MessageItem;
    const Chat::TIncomingContent content =
        Chat::PrepareIncomingContent(Sanitized(MessageItem.Content), MessageItem.ImgData, site);
    item.Content = content.Display;
    const bool fromMe = item.FromUser.compare(me.UserId, Qt::CaseInsensitive) == 0;
    if (!fromMe && IsOpenImSound())
        Chat::PlaySoundFile(FPaths.IMMessageSoundFile());
    // The conversation is keyed by the other party: ToUser for the user's own echoed message,
    // FromUser otherwise. With no talk-window factory, talk is null, but the message is still
    // archived.
    if (TTalkWindow* talk = ShowTalkForm(fromMe ? item.ToUser : item.FromUser, false))
        talk->AddMessage(item);
    item.Content = content.Stored;
    FArchive->SaveIMMessage(item);
}

void TfrmMain::AppClientIMImageUploadEnd(const QString& FromUserID, const QString& ToUserID,
                                         const QString& MD5FileName)
{
    // Both sides' windows are checked, because a window may be open for either the sender or the
    // receiver.
    if (TTalkWindow* talk = FindTalkForm(ToUserID))
        talk->LoadCustomImage(MD5FileName);
    if (TTalkWindow* talk = FindTalkForm(FromUserID))
        talk->LoadCustomImage(MD5FileName);
}

void TfrmMain::AppClientRecPhoneMes(const TPhoneMesItem& PhoneMesItem)
{
    if (PhoneMesItem.IsSendOk) {
        UpdateUserInfo();
        ShowHintNotice(QStringLiteral("系统提示"), Chat::WarningHtml(QStringLiteral("短信发送成功！")));
    } else {
        ShowHintNotice(QStringLiteral("系统提示"),
                       Chat::WarningHtml(QStringLiteral("短信发送失败，请联系管理员！")));
    }
}

void TfrmMain::AppClientPhoneSendMes(const TPhoneMesItem& PhoneMesItem)
{
    Q_UNUSED(PhoneMesItem) // the phone-message window shows it when it exists
    if (IsOpenImSound())
        Chat::PlaySoundFile(FPaths.IMMessageSoundFile());
}

// A RoomID of 0 is not forwarded to the server.
void TfrmMain::RoomImageUploaded(const QString& FileName, int RoomID)
{
    if (RoomID != 0)
        FAppClient->SendImageUploadEnd(RoomID, FileName);
}

void TfrmMain::ImImageUploaded(const QString& FileName, const QString& UserID)
{
    FAppClient->SendIMImageUploadEnd(UserID, FileName);
}

void TfrmMain::ShowHintNotice(const QString& Title, const QString& Html)
{
    FHintNotices->ShowHintNotice(Title, Html);
}

void TfrmMain::SetTalkFormFactory(std::function<TTalkWindow*(const QString&)> Factory)
{
    FTalkFormFactory = std::move(Factory);
}

void TfrmMain::SetFileShareFormFactory(std::function<TFileShareWindow*(const QString&)> Factory)
{
    FFileShareFormFactory = std::move(Factory);
}

// Reuses the registered window for UserID or creates one through the factory. A missing factory or
// a null result returns nullptr without registering anything. A window opened by the user is shown
// and brought forward; one opened by an incoming message starts minimized and only alerts, so the
// user's focus is not taken.
TTalkWindow* TfrmMain::ShowTalkForm(const QString& UserID, bool IsUserDo)
{
    TTalkWindow* talk = FindTalkForm(UserID);
    const bool created = !talk;
    if (created) {
        if (!FTalkFormFactory)
            return nullptr;
        talk = FTalkFormFactory(UserID);
        if (!talk)
            return nullptr;
        FTalkForms.Add(talk);
        if (IsUserDo)
            talk->show();
        else
            talk->showMinimized();
    }
    if (IsUserDo) {
        talk->showNormal();
        talk->raise();
        talk->activateWindow();
    } else {
        QApplication::alert(talk);
    }
    return talk;
}

// Unlike talk windows, a file-share window is always brought to the front, whether it was found or
// newly created.
TFileShareWindow* TfrmMain::ShowFileShareForm(const QString& UserID)
{
    TFileShareWindow* form = FindFileShareForm(UserID);
    if (!form) {
        if (!FFileShareFormFactory)
            return nullptr;
        form = FFileShareFormFactory(UserID);
        if (!form)
            return nullptr;
        FFileShareForms.Add(form);
    }
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// Converts the QPointer, so the result is null once the login window has finished or been
// destroyed.
TfrmLogin* TfrmMain::LoginForm() const
{
    return FLoginForm;
}
