// The main window's connection life: loss and reconnection, forced logout,
// exit; and the contact tree's search and pop-up menu.
#include "TfrmMain.h"

#include "ChatFiles.h"
#include "ChatFragments.h"
#include "InstalledPrograms.h"
#include "TContactTree.h"
#include "THintNoticeHost.h"
#include "TLoginContext.h"
#include "TPathInfo.h"
#include "TVrxAppClient.h"
#include "TdmMain.h"
#include "TfrmDisConnectUser.h"
#include "TfrmLogin.h"
#include "TfrmLoginLog.h"

#include "TfrmHintNotice.h"
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the reconnect overlay once, hidden, as a child of the central widget. Later ticks reuse
// its label and button. The button stays hidden until the automatic retries run out, and it then
// offers ManualReconnect.
void TfrmMain::BuildReconnectPanel()
{
    PlTryConnectWait = new QFrame(centralWidget());
    PlTryConnectWait->setFrameShape(QFrame::Box);
    PlTryConnectWait->setAutoFillBackground(true);
    PlTryConnectWait->resize(393, 43);
    lbTryConnectHint =
        new QLabel(QStringLiteral("掉线了！正在准备重新连接到服务器！请稍后......"), PlTryConnectWait);
    lbTryConnectHint->setStyleSheet(QStringLiteral("color: red;"));
    BtnConnect = new QPushButton(QStringLiteral("重新连接"), PlTryConnectWait);
    BtnConnect->hide();
    auto* layout = new QHBoxLayout(PlTryConnectWait);
    layout->addWidget(lbTryConnectHint, 1);
    layout->addWidget(BtnConnect);
    PlTryConnectWait->hide();
    connect(BtnConnect, &QPushButton::clicked, this, [this] { ManualReconnect(); });
}

// Integer division centres the fixed-size panel in the area's current size. For example, an
// 800x600 area puts the 393x43 panel at ((800-393)/2, (600-43)/2) = (203, 278). raise keeps it
// above the sibling widgets.
void TfrmMain::CentreReconnectPanel()
{
    QWidget* area = centralWidget();
    PlTryConnectWait->move((area->width() - PlTryConnectWait->width()) / 2,
                           (area->height() - PlTryConnectWait->height()) / 2);
    PlTryConnectWait->raise();
}

// Re-centres on every show, so a window resized since the last show still gets the panel in the
// middle.
void TfrmMain::ShowReconnectPanel()
{
    CentreReconnectPanel();
    PlTryConnectWait->show();
}

void TfrmMain::HideReconnectPanel()
{
    // Hiding the button too matters, because a visible button makes AppClientDisConnect ignore
    // every later disconnect.
    PlTryConnectWait->hide();
    BtnConnect->hide();
}

bool TfrmMain::IsReconnectPanelShown() const
{
    // isHidden reports the panel's own hidden flag, so this stays true while the main window
    // itself is hidden.
    return !PlTryConnectWait->isHidden();
}

bool TfrmMain::IsReconnectButtonShown() const
{
    return !BtnConnect->isHidden();
}

QString TfrmMain::ReconnectHint() const
{
    return lbTryConnectHint->text();
}

void TfrmMain::SetTryConnectInterval(int Milliseconds)
{
    tmrTryConnect.setInterval(Milliseconds);
}

// A failed heartbeat takes the same path as a reported disconnect.
void TfrmMain::AppClientHeartbeat(bool IsConnect)
{
    if (IsConnect)
        StatusPanels[0]->setText(QStringLiteral("当前状态：连接"));
    else
        AppClientDisConnect();
}

void TfrmMain::AppClientDisConnect()
{
    StatusPanels[0]->setText(QStringLiteral("当前状态：断开"));
    // Each of these cases means something else already owns the connection state: a login form is
    // open, retries are running, retries are used up and wait for the button, the user was forced
    // out, or the program is closing. Repeated disconnect reports therefore start at most one
    // round.
    if (FLoginForm || tmrTryConnect.isActive() || IsReconnectButtonShown() || FForcedOut || FQuitting)
        return;
    ShowReconnectPanel();
    tmrTryConnect.start();
}

void TfrmMain::TryConnectTick()
{
    // Once the count reaches MaxTryConnectTimes, the timer stops and the count goes back to 0 for
    // any later round. The button is shown, and from then on AppClientDisConnect starts nothing
    // until HideReconnectPanel hides the button again.
    if (FTryConnectTimes >= MaxTryConnectTimes) {
        lbTryConnectHint->setText(QStringLiteral("非常遗憾！尝试3次连接服务器失败！"));
        tmrTryConnect.stop();
        FTryConnectTimes = 0;
        BtnConnect->show();
        return;
    }
    // The count goes up before the attempt, so the first tick shows 1 in the hint.
    ++FTryConnectTimes;
    ShowReconnectPanel();
    lbTryConnectHint->setText(QStringLiteral("正常尝试第%1次连接,请稍后！").arg(FTryConnectTimes));
    FAppClient->Login();
    UpdateUserInfo();
}

void TfrmMain::ManualReconnect()
{
    // Drops the current connection first, so the manual attempt starts from a disconnected client.
    FAppClient->DisConnect();
    FAppClient->Login();
    UpdateUserInfo();
}

void TfrmMain::AppClientDisConnectUser(const QString& Reason)
{
    // The flag is set before DisConnect and hide, so the disconnect that this causes returns early
    // in AppClientDisConnect, and a later close skips the confirmation.
    FForcedOut = true;
    tmrTryConnect.stop();
    FAppClient->DisConnect();
    hide();
    ShowHintNotice(QStringLiteral("您被强制下线了"), Chat::WarningHtml(QStringLiteral("原因是：") + Reason));
    // The process ends once the pop-up has gone (its close timer or the user).
    if (QWidget* notice = FHintNotices->CurrentNotice())
        connect(notice, &QObject::destroyed, this, &TfrmMain::EndRequested);
    else
        emit EndRequested();
}

void TfrmMain::closeEvent(QCloseEvent* Event)
{
    // Closes that the program itself starts, after quitting or a forced logout, pass through
    // without asking.
    if (FQuitting || FForcedOut) {
        Event->accept();
        return;
    }
    if (QMessageBox::question(this, QStringLiteral("询问"), QStringLiteral("您确定要退出系统吗？"),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        Event->ignore();
        return;
    }
    // The flag is set before events are pumped, so a disconnect or close handled during
    // processEvents takes the early-return paths.
    FQuitting = true;
    QApplication::processEvents();
    hide();
    // The named external process is stopped before the options are saved and the screen capture
    // folder is removed.
    InstalledPrograms::KillProcessByName(QStringLiteral("LessonCaster.exe"));
    SaveUserOptions();
    PrepareQuit();
    Event->accept();
    emit QuitRequested();
}

void TfrmMain::PrepareQuit()
{
    Chat::DeleteDirTree(FPaths.CutScreenPath());
}

// --- search ---

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    // Clicking the box removes the placeholder, which is compared without regard to case. The
    // click then searches the trimmed remaining text at once.
    if (Watched == edtSearch && Event->type() == QEvent::MouseButtonPress) {
        if (edtSearch->text().compare(QStringLiteral("请输入昵称或者ID"), Qt::CaseInsensitive) == 0)
            edtSearch->clear();
        edtSearch->setStyleSheet(QStringLiteral("color: black;"));
        SearchUser(edtSearch->text().trimmed());
    } else if (Watched == edtSearch && Event->type() == QEvent::FocusOut &&
               QApplication::focusWidget() != ListBoxSearch) {
        // Focus leaving the box hides the results, unless focus moved into the result list, so
        // clicking a result still reaches the list.
        HideSearchList();
    }
    // The filter never consumes anything itself: the base class decides, so the line edit still
    // receives the click and the focus change.
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMain::SearchUser(const QString& Text)
{
    // Each result keeps the contact's UserId under Qt::UserRole next to its display text. An empty
    // result hides the list instead of showing an empty box.
    ListBoxSearch->clear();
    const QList<TMeInfo*> found = TreeUserList->SearchUser(Text);
    for (const TMeInfo* user : found) {
        auto* item = new QListWidgetItem(TreeUserList->NodeText(*user), ListBoxSearch);
        item->setData(Qt::UserRole, user->UserId);
    }
    if (found.isEmpty()) {
        ListBoxSearch->hide();
        return;
    }
    QWidget* box = ListBoxSearch->parentWidget();
    // The geometry is fixed, in the coordinates of the list's parent.
    ListBoxSearch->setGeometry(2, 45, 181, 200);
    Q_UNUSED(box)
    ListBoxSearch->show();
    ListBoxSearch->raise();
}

void TfrmMain::HideSearchList()
{
    ListBoxSearch->hide();
    // Restores the grey placeholder look, and the placeholder text when nothing but spaces was
    // typed.
    edtSearch->setStyleSheet(QStringLiteral("color: #808080;"));
    if (edtSearch->text().trimmed().isEmpty())
        edtSearch->setText(QStringLiteral("请输入昵称或者ID"));
}

// --- contact menu ---

void TfrmMain::BuildContactMenu()
{
    // The actions that get a slot read the tree's current item when they fire, so they act on
    // whichever contact the pop-up was opened for.
    menuImUser = new QMenu(this);
    mnSendImMes =
        menuImUser->addAction(QStringLiteral("发送即时消息"), this, [this] { SendImMesToSelected(); });
    mnSendPhoneMes = menuImUser->addAction(QStringLiteral("发送手机短信"));
    mnSendPhoneMes->setEnabled(false); // the phone-message window comes with its own subsystem
    mnViewShareFile = menuImUser->addAction(QStringLiteral("查看共享文件"), this, [this] {
        if (const TMeInfo* user = TContactTree::UserOf(TreeUserList->currentItem()))
            ShowFileShareForm(user->UserId);
    });
    mnDisConnectUser = menuImUser->addAction(QStringLiteral("强制对方下线"), this, [this] {
        QTreeWidgetItem* node = TreeUserList->currentItem();
        if (const TMeInfo* user = TContactTree::UserOf(node))
            ShowDisConnectUser(user->UserId, node->text(0));
    });
    mnViewHistory = menuImUser->addAction(QStringLiteral("查看聊天记录"));
    mnViewHistory->setEnabled(false); // the history viewer comes with the rooms
    mnbopername = menuImUser->addAction(QStringLiteral("所属财富顾问"), this, [this] { ShowAdviserInfo(); });
    mnloginlog = menuImUser->addAction(QStringLiteral("查看上线记录"), this, [this] {
        const TMeInfo* contact = TContactTree::UserOf(TreeUserList->currentItem());
        if (contact && EnsureCrm())
            TfrmLoginLog::ShowLoginLog(FDmMain, contact->UserId, this);
    });
}

void TfrmMain::PrepareContactMenu()
{
    // Visibility depends on two user types: m is the user's own type and c is the clicked
    // contact's. For example, with m=2 and c=1, the first branch shows three entries, the c==1 &&
    // m==2 rule hides the IM and share-file entries again, and only the disabled history entry
    // remains.
    const int m = FAppClient->MeInfo.UserType;
    QTreeWidgetItem* node = TreeUserList->currentItem();
    const TMeInfo* contact = TContactTree::UserOf(node);
    // Every entry starts hidden, so a node that is neither a contact nor a group shows an empty
    // menu.
    for (QAction* item : menuImUser->actions())
        item->setVisible(false);
    if (contact) {
        const int c = contact->UserType;
        mnSendImMes->setVisible(true);
        mnViewShareFile->setVisible(true);
        mnViewHistory->setVisible(true);
        if (m == 3 || m == 99) {
            mnSendPhoneMes->setVisible(true);
            mnDisConnectUser->setVisible(true);
            mnloginlog->setVisible(true);
            mnbopername->setVisible(c == 1);
        }
        if (c == 1 && m == 4) {
            mnloginlog->setVisible(true);
            mnSendPhoneMes->setVisible(true);
        }
        if (c == 1 && m == 2) {
            mnSendImMes->setVisible(false);
            mnViewShareFile->setVisible(false);
        }
    } else if (TContactTree::IsGroupNode(node)) {
        // On a group node only the phone-message entry can appear, and only when m is not 2.
        mnSendPhoneMes->setVisible(m != 2);
    }
    // Runs after all the branches above, so user type 1 never sees the phone-message entry,
    // whatever the node.
    if (m == 1)
        mnSendPhoneMes->setVisible(false);
}

void TfrmMain::SendImMesToSelected()
{
    const TMeInfo* contact = TContactTree::UserOf(TreeUserList->currentItem());
    if (!contact)
        return;
    // Refuses, with a message, the same pairing that the menu hides the IM entry for.
    if (FAppClient->MeInfo.UserType == 2 && contact->UserType == 1) {
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("请进入专家课堂与客户直接交流！"));
        return;
    }
    ShowTalkForm(contact->UserId, true);
}

bool TfrmMain::EnsureCrm()
{
    return FDmMain.EnsureCrmConnection(this);
}

void TfrmMain::ShowAdviserInfo()
{
    const TMeInfo* contact = TContactTree::UserOf(TreeUserList->currentItem());
    if (!contact || !EnsureCrm())
        return;
    QString error;
    const std::optional<TAdviserInfo> adviser = FDmMain.AdviserOf(contact->UserId, &error);
    // The CRM connection is closed after the lookup whether or not an adviser was found. The
    // failure text comes from AdviserOf.
    FDmMain.Close();
    if (adviser)
        QMessageBox::information(this, QStringLiteral("提示"), adviser->MessageText());
    else
        QMessageBox::critical(this, QStringLiteral("提示"), error);
}

void TfrmMain::ShowDisConnectUser(const QString& UserID, const QString& ShowName)
{
    // A modal dialog on the stack: exec blocks until it closes, and the dialog is destroyed on
    // return.
    TfrmDisConnectUser dialog(*FAppClient, this);
    dialog.SetUserID(UserID);
    dialog.SetShowName(ShowName);
    dialog.exec();
}
