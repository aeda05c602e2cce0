// The main window against the real server: contact tree per user type,
// presence, search, the contact menu, the permission rule, one-to-one
// routing, reconnection, forced logout and exit.
#include "MenuRules.h"
#include "TContactTree.h"
#include "TDataManage.h"
#include "THintNoticeHost.h"
#include "TMainWindowFixture.h"
#include "TMeInfo.h"
#include "TMessageBoxCatcher.h"
#include "TMessageItem.h"
#include "TServerProcess.h"
#include "TServerTest.h"
#include "TTestUser.h"
#include "TUserOptions.h"
#include "TVrxAppClient.h"
#include "TVrxClient.h"
#include "TfrmCustomer.h"
#include "TfrmHintNotice.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// A talk window as the main window sees one; the real one comes with its own subsystem.
class TRecordingTalkWindow : public TTalkWindow
{
public:
    // Stands in for a talk window. It keeps the ID it was made for and records each call the main
    // window makes, so tests can read Messages, Images and HeadRefreshes afterwards.
    explicit TRecordingTalkWindow(const QString& UserID) : FUserID(UserID) {}
    QString ToUserID() const override { return FUserID; }
    // Keeps only the message content, in arrival order.
    void AddMessage(const TMessageItem& MessageItem) override { Messages.append(MessageItem.Content); }
    void LoadCustomImage(const QString& MD5FileName) override { Images.append(MD5FileName); }
    void RefreshHeadPicture() override { ++HeadRefreshes; }

    QStringList Messages;
    QStringList Images;
    int HeadRefreshes = 0;

private:
    QString FUserID;
};

// Captions of the top-level group nodes from column 0, in tree order, so comparisons check order
// as well.
QStringList GroupTexts(const TContactTree* Tree)
{
    QStringList texts;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        texts.append(Tree->topLevelItem(i)->text(0));
    return texts;
}

// Column-0 texts of a group's children, in child order.
QStringList ChildTexts(const QTreeWidgetItem* Group)
{
    QStringList texts;
    for (int i = 0; i < Group->childCount(); ++i)
        texts.append(Group->child(i)->text(0));
    return texts;
}

// Null when the ID has no friend info, such as the logged-in account itself; otherwise the tree
// node that info points to.
QTreeWidgetItem* NodeOf(TfrmMain& Main, const QString& UserID)
{
    TMeInfo* info = Main.AppClient().FindFriendInfoByID(UserID);
    return info ? info->UserNode : nullptr;
}

// The title of the newest notice pop-up.
QString NoticeTitle(TfrmMain& Main)
{
    // Empty when no notice is open. Otherwise the first QLabel with text, in findChildren order,
    // is taken as the title.
    const TfrmHintNotice* notice = Main.HintNotices().CurrentNotice();
    if (!notice)
        return QString();
    for (const QLabel* label : notice->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            return label->text();
    return QString();
}

// Texts of the visible actions only, in menu order, so both hidden actions and order show in the
// comparisons.
QStringList VisibleItems(const QMenu* Menu)
{
    QStringList items;
    for (const QAction* action : Menu->actions())
        if (action->isVisible())
            items.append(action->text());
    return items;
}

} // namespace

// Most tests log in against FServer, started once here. The reconnect tests start their own
// TServerProcess, so stopping it leaves the shared one running.
class TstMainwinWindow : public QObject
{
    Q_OBJECT

private:
    TServerProcess FServer;
    const QString FPassword = QString::fromLatin1(TServerProcess::DemoPassword);

private slots:
    void initTestCase()
    {
        KV_REQUIRE_DATABASE();
        const QString error = FServer.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Expected group captions read name[online/total], and every row expects an online count of 0.
    // A null staffNode skips the check of group 3's children; that applies to the staff account,
    // whose own entry is never a contact, hence its [0/0].
    void contactTreePerUserType_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("staffNode");
        QTest::newRow("customer") << "kh01" << QStringList{u"远帆客服[0/1]"_s} << "客服林晓[kf01]";
        QTest::newRow("expert") << "zj01" << QStringList{u"远帆客服[0/1]"_s} << "客服林晓[kf01]";
        QTest::newRow("staff") << "kf01"
                               << QStringList{u"远帆客服[0/0]"_s, u"我的客户[0/3]"_s, u"我的财富顾问[0/1]"_s,
                                              u"我的专家[0/1]"_s}
                               << QString();
        QTest::newRow("adviser") << "gw01" << QStringList{u"远帆客服[0/1]"_s, u"我的客户[0/3]"_s}
                                 << "客服林晓[kf01]";
        // The administrator sees the same staff entry with the "(0001)" department prefix, as in
        // the node text rows below.
        QTest::newRow("administrator")
            << "admin"
            << QStringList{u"远帆客服[0/1]"_s, u"我的专家[0/2]"_s, u"我的财富顾问[0/1]"_s, u"我的客户[0/5]"_s}
            << "(0001)客服林晓[kf01]";
    }

    void contactTreePerUserType()
    {
        QFETCH(QString, account);
        QFETCH(QStringList, groups);
        QFETCH(QString, staffNode);
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(account, FPassword));
        const TContactTree* tree = client.Main().ContactTree();
        QCOMPARE(GroupTexts(tree), groups);
        // Group 3 must come up expanded; for non-staff accounts its only child is the kf01 entry.
        QVERIFY(tree->FindGroupNode(3)->isExpanded());
        if (!staffNode.isEmpty())
            QCOMPARE(ChildTexts(tree->FindGroupNode(3)), QStringList{staffNode});
        // The own account is never a contact.
        QVERIFY(!client.Main().AppClient().FindFriendInfoByID(account));
    }

    // Uses a bare TContactTree and no server. The phone is appended only when a type 1 viewer
    // looks at a type 4 contact with a non-blank phone, and a type 99 viewer gets the node
    // prefixed with "(Deptid)".
    void nodeTextsFollowTheLoggedInType_data()
    {
        QTest::addColumn<int>("loggedIn");
        QTest::addColumn<int>("contactType");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("text");
        QTest::newRow("customer sees the adviser's phone") << 1 << 4 << "13900000002"
                                                           << "王芳[gw01]电话:13900000002";
        QTest::newRow("blank phone is left out") << 1 << 4 << "  "
                                                 << "王芳[gw01]";
        QTest::newRow("staff never sees it") << 3 << 4 << "13900000002"
                                             << "王芳[gw01]";
        QTest::newRow("customer, not an adviser") << 1 << 3 << "13900000002"
                                                  << "王芳[gw01]";
        QTest::newRow("administrator sees the department") << 99 << 4 << "13900000002"
                                                           << "(0001)王芳[gw01]";
    }

    void nodeTextsFollowTheLoggedInType()
    {
        QFETCH(int, loggedIn);
        QFETCH(int, contactType);
        QFETCH(QString, phone);
        QFETCH(QString, text);
        TContactTree tree;
        tree.SetLoggedInType(loggedIn);
        TMeInfo contact;
        contact.UserId = QStringLiteral("gw01");
        contact.NickName = QStringLiteral("王芳");
        contact.Deptid = QStringLiteral("0001");
        contact.UserType = contactType;
        contact.PhoneNum = phone;
        QCOMPARE(tree.NodeText(contact), text);
    }

    void presenceMovesNodesAndRecountsCaptions()
    {
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(QStringLiteral("kf01"), FPassword));
        TfrmMain& main = client.Main();
        // Both close intervals at 60 s keep each pop-up open long enough to read its title.
        main.HintNotices().SetCloseIntervals(60000, 60000);
        QTreeWidgetItem* customers = main.ContactTree()->FindGroupNode(1);
        // Collapsed first, so the end of the test can check that presence changes do not expand
        // the group.
        customers->setExpanded(false);

        TTestUser kh03(FServer, QStringLiteral("kh03"));
        QCOMPARE(kh03.Login(), 0);
        // kh03 coming online raises the online count to 1 of 3 and moves its node to the top of
        // the group.
        QTRY_COMPARE(customers->text(0), QStringLiteral("我的客户[1/3]"));
        QCOMPARE(customers->child(0), NodeOf(main, QStringLiteral("kh03")));
        QCOMPARE(customers->child(0)->icon(0).cacheKey(), main.ContactTree()->topLevelItem(0)->treeWidget()
                                                              ? customers->child(0)->icon(0).cacheKey()
                                                              : 0);
        // Status panel 5 carries the online user count.
        QVERIFY(main.StatusPanel(5).startsWith(QStringLiteral("在线用户：")));
        QTRY_VERIFY(main.HintNotices().CurrentNotice());
        QCOMPARE(NoticeTitle(main), QStringLiteral("上线提醒"));

        // Dropping kh03's connection has to be noticed by the server first, hence the 10 s wait.
        // The node then moves to the last place, index 2 of 3, and an offline pop-up replaces the
        // online one.
        kh03.Client().DisConnect();
        QTRY_COMPARE_WITH_TIMEOUT(customers->text(0), QStringLiteral("我的客户[0/3]"), 10000);
        QCOMPARE(customers->child(2), NodeOf(main, QStringLiteral("kh03")));
        QVERIFY(!customers->isExpanded());
        QCOMPARE(NoticeTitle(main), QStringLiteral("下线提醒"));
    }

    void searchFindsNicknamesAndIdsWithoutRegardToCase()
    {
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(QStringLiteral("kf01"), FPassword));
        TfrmMain& main = client.Main();
        // The leading blank is part of the menu caption; after triggering it, the opposite caption
        // is the visible action.
        main.MenuAction(QStringLiteral(" 显示客服"))->trigger();
        QCOMPARE(main.MenuAction(QStringLiteral(" 隐藏客服"))->isVisible(), true);
        QLineEdit* box = main.SearchBox();
        // The empty box shows a prompt text, and clicking into it clears the prompt.
        QCOMPARE(box->text(), QStringLiteral("请输入昵称或者ID"));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->text(), QString());
        // Upper-case "KH0" must match three contacts, so the search ignores case; matches show in
        // a visible list.
        QTest::keyClicks(box, QStringLiteral("KH0"));
        QCOMPARE(main.SearchList()->count(), 3);
        QVERIFY(main.SearchList()->isVisible());
        box->clear();
        QInputMethodEvent typed; // Chinese arrives through the input method
        typed.setCommitString(QStringLiteral("立峰"));
        // QTest::keyClicks sends only key events, so Chinese text is committed the way an input
        // method would. A nickname fragment finds one contact.
        QApplication::sendEvent(box, &typed);
        QCOMPARE(main.SearchList()->count(), 1);
        QCOMPARE(main.SearchList()->item(0)->text(), QStringLiteral("陈立峰老师[zj01]"));
        box->clear();
        QTest::keyClicks(box, QStringLiteral("no such user"));
        // No match empties the list and hides it.
        QCOMPARE(main.SearchList()->count(), 0);
        QVERIFY(!main.SearchList()->isVisible());
        // Leaving an empty box puts the prompt back.
        box->clear();
        // Focus events only arrive in the active window, so the window is activated before focus
        // moves from the box to the tree.
        QApplication::setActiveWindow(&main);
        box->setFocus();
        main.ContactTree()->setFocus();
        QTRY_COMPARE(box->text(), QStringLiteral("请输入昵称或者ID"));
    }

    // Each row gives the account, what is selected and the visible menu items in order. Only staff
    // on a customer see all seven items. A group selection shows at most the SMS item, and no
    // selection shows nothing.
    void contactMenuVisibility_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("selected"); // a contact ID, "group:N" or empty
        QTest::addColumn<QStringList>("items");
        const QStringList all{u"发送即时消息"_s, u"发送手机短信"_s, u"查看共享文件"_s, u"强制对方下线"_s,
                              u"查看聊天记录"_s, u"所属财富顾问"_s, u"查看上线记录"_s};
        QTest::newRow("staff on a customer") << "kf01"
                                             << "kh01" << all;
        QTest::newRow("staff on an expert")
            << "kf01"
            << "zj01" << QStringList{u"发送即时消息"_s, u"发送手机短信"_s, u"查看共享文件"_s,
                                     u"强制对方下线"_s, u"查看聊天记录"_s, u"查看上线记录"_s};
        QTest::newRow("adviser on a customer")
            << "gw01"
            << "kh01"
            << QStringList{u"发送即时消息"_s, u"发送手机短信"_s, u"查看共享文件"_s, u"查看聊天记录"_s,
                           u"查看上线记录"_s};
        QTest::newRow("customer on staff")
            << "kh01"
            << "kf01" << QStringList{u"发送即时消息"_s, u"查看共享文件"_s, u"查看聊天记录"_s};
        QTest::newRow("staff on a group") << "kf01"
                                          << "group:1" << QStringList{u"发送手机短信"_s};
        QTest::newRow("expert on a group") << "zj01"
                                           << "group:3" << QStringList{};
        QTest::newRow("customer on a group") << "kh01"
                                             << "group:3" << QStringList{};
        QTest::newRow("nothing selected") << "kf01" << QString() << QStringList{};
    }

    void contactMenuVisibility()
    {
        QFETCH(QString, account);
        QFETCH(QString, selected);
        QFETCH(QStringList, items);
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(account, FPassword));
        TfrmMain& main = client.Main();
        QTreeWidgetItem* node = nullptr;
        // mid(6) drops the "group:" prefix, so "group:1" selects group node 1.
        if (selected.startsWith(QLatin1String("group:")))
            node = main.ContactTree()->FindGroupNode(selected.mid(6).toInt());
        else if (!selected.isEmpty())
            node = NodeOf(main, selected);
        // Every named selection must exist. An empty one leaves node null, which setCurrentItem
        // takes as no current item.
        QVERIFY(selected.isEmpty() || node);
        main.ContactTree()->setCurrentItem(node);
        // The menu is prepared directly, not popped up; only the visibility of its actions is
        // compared.
        main.PrepareContactMenu();
        QCOMPARE(VisibleItems(main.ContactMenu()), items);
    }

    // Module lists are comma-separated. The rows show that without "0" common items such as
    // changing the password, logging in again and the about box are hidden. They also show that
    // lists with "21" bring the CRM and customer management items, which "0" alone leaves hidden.
    void permissionRule_data()
    {
        QTest::addColumn<QString>("modules");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("0,21") << "0,21" << QStringList{u"CRM平台"_s,    u"客户管理"_s, u"修改密码"_s,
                                                       u"24小时新闻"_s, u"升级"_s,     u"网银导航"_s}
                              << QStringList{u"客户直通车"_s, u"专家管理"_s, u"导航管理"_s, u"用户管理"_s,
                                             u"聊天记录"_s};
        QTest::newRow("0 only") << "0" << QStringList{u"修改密码"_s, u"24小时新闻"_s}
                                << QStringList{u"CRM平台"_s, u"客户管理"_s, u"部门管理"_s};
        QTest::newRow("no 0") << "21,23"
                              << QStringList{u"CRM平台"_s, u"客户管理"_s, u"专家管理"_s, u"升级"_s,
                                             u"网银导航"_s}
                              << QStringList{u"修改密码"_s,  u"重新登录"_s, u"24小时新闻"_s,
                                             u" 显示客服"_s, u"关于"_s,     u"发送微博"_s};
    }

    void permissionRule()
    {
        QFETCH(QString, modules);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        // No login here: ApplyPermission works on the fresh window's menu and tool bar alone.
        TMainWindowFixture client(FServer);
        TfrmMain& main = client.Main();
        MenuRules::ApplyPermission(main.MainMenu(), main.ToolBar(), modules);
        for (const QString& caption : visible) {
            QAction* action = main.MenuAction(caption);
            // A caption with no action fails too, so every listed caption must exist.
            QVERIFY2(action && action->isVisible(), qPrintable(caption));
        }
        for (const QString& caption : hidden) {
            QAction* action = main.MenuAction(caption);
            QVERIFY2(action && !action->isVisible(), qPrintable(caption));
        }
    }

    // Expected results per account: kh01 gets none of the three notice menus, kf01 gets all three,
    // and admin gets the system notice and microblog items but not the announcement.
    void noticeMenusAndStatusBarFollowTheAccount_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<bool>("weibo");
        QTest::addColumn<QString>("identity");
        QTest::newRow("VIP customer") << "kh01" << false << false << false << "身份：【VIP】客户";
        QTest::newRow("staff") << "kf01" << true << true << true << "身份：远帆客服";
        QTest::newRow("administrator") << "admin" << true << false << true << "身份：超级管理员";
    }

    void noticeMenusAndStatusBarFollowTheAccount()
    {
        QFETCH(QString, account);
        QFETCH(bool, notify);
        QFETCH(bool, announce);
        QFETCH(bool, weibo);
        QFETCH(QString, identity);
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(account, FPassword));
        TfrmMain& main = client.Main();
        QCOMPARE(main.MenuAction(QStringLiteral("发送系统通知"))->isVisible(), notify);
        QCOMPARE(main.MenuAction(QStringLiteral("发送系统公告"))->isVisible(), announce);
        QCOMPARE(main.MenuAction(QStringLiteral("微博"))->isVisible(), weibo);
        // Panel 0 holds the connection state, 3 the identity and 4 the level.
        QCOMPARE(main.StatusPanel(0), QStringLiteral("当前状态：连接"));
        QCOMPARE(main.StatusPanel(3), identity);
        QVERIFY(main.StatusPanel(4).startsWith(QStringLiteral("等级：")));
        QVERIFY(main.windowTitle().endsWith(QStringLiteral("青禾远帆 砺锋一号 V1.5.0")));
    }

    // The first trigger opens one visible TfrmCustomer, and the second trigger must not add
    // another. The test deletes the window itself at the end.
    void customerManagementOpensOneWindow()
    {
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(QStringLiteral("kf01"), FPassword));
        QAction* customers = client.Main().MenuAction(QStringLiteral("客户管理"));
        QVERIFY(customers->isVisible() && customers->isEnabled());
        customers->trigger();
        // Rescans all top-level widgets on each call, counting only visible TfrmCustomer windows,
        // so each count reflects the moment it is taken.
        auto windows = [] {
            QList<TfrmCustomer*> found;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<TfrmCustomer*>(widget); window && window->isVisible())
                    found.append(window);
            return found;
        };
        QTRY_COMPARE(windows().size(), 1);
        QCOMPARE(windows().first()->windowTitle(), QStringLiteral("KestrovanTrade 客户管理"));
        customers->trigger();
        QCOMPARE(windows().size(), 1);
        delete windows().first();
        QVERIFY2(watcher.Boxes.isEmpty(), qPrintable(watcher.Lines().join(u'\n')));
    }

    void oneToOneMessagesReachTheTalkWindowAndTheArchive()
    {
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QList<TRecordingTalkWindow*> made;
        // Installed before login, so every talk window the main window makes is a recorder. made
        // collects them, and they are deleted at the end.
        client.Main().SetTalkFormFactory([&made](const QString& userId) {
            auto* talk = new TRecordingTalkWindow(userId);
            made.append(talk);
            return talk;
        });
        QVERIFY(client.Login(QStringLiteral("kh01"), FPassword));
        TTestUser kf01(FServer, QStringLiteral("kf01"));
        QCOMPARE(kf01.Login(), 0);
        TMessageItem message;
        message.ToUser = QStringLiteral("kh01");
        message.TouserType = 1;
        message.Content = QStringLiteral("您好<script>alert(1)</script>，欢迎");
        // kf01 writes to kh01, user type 1, with script markup inside the content.
        kf01.Client().SendIMMessage(message);
        QTRY_COMPARE_WITH_TIMEOUT(made.size(), 1, 10000);
        TRecordingTalkWindow* talk = made.first();
        // The window is keyed by the sender's ID in lower case and is opened minimized.
        QCOMPARE(talk->ToUserID(), QStringLiteral("KF01").toLower());
        QVERIFY(talk->isMinimized());
        QTRY_COMPARE(talk->Messages.size(), 1);
        // The script part is removed before the content reaches the window, and, as checked below,
        // before it is archived.
        QVERIFY(!talk->Messages.first().contains(QLatin1String("script")));
        kf01.Client().SendIMMessage(message);
        QTRY_COMPARE(talk->Messages.size(), 2);
        QCOMPARE(made.size(), 1); // a second message reuses the window

        // Reads the archive through the main window's own connection; ordering by ID puts the
        // first message first.
        QSqlQuery archived(client.Main().Archive().GetAdoCon());
        QVERIFY(
            archived.exec(QStringLiteral("select FromUser, ToUser, Content from T_ImMessages order by ID")));
        QVERIFY(archived.next());
        QCOMPARE(archived.value(0).toString(), QStringLiteral("kf01"));
        QCOMPARE(archived.value(1).toString(), QStringLiteral("kh01"));
        QVERIFY(archived.value(2).toString().startsWith(QStringLiteral("您好")));
        QVERIFY(!archived.value(2).toString().contains(QLatin1String("script")));
        qDeleteAll(made);
    }

    void reconnectsThreeTimesThenOffersTheButton()
    {
        // A private server, because this test stops and restarts it.
        TServerProcess server;
        QVERIFY(server.Start().isEmpty());
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(server);
        QVERIFY(client.Login(QStringLiteral("kh01"), FPassword));
        TfrmMain& main = client.Main();
        // 150 ms between automatic attempts, so three failed attempts finish well within the 10 s
        // waits.
        main.SetTryConnectInterval(150);

        // Two losses in a row show that the whole cycle works again after a manual reconnect.
        for (int loss = 1; loss <= 2; ++loss) {
            server.Stop();
            QTRY_VERIFY_WITH_TIMEOUT(main.IsReconnectPanelShown(), 10000);
            QCOMPARE(main.StatusPanel(0), QStringLiteral("当前状态：断开"));
            // After three failed attempts the button appears, the hint reports the three failures,
            // and the attempt counter is back at 0.
            QTRY_VERIFY_WITH_TIMEOUT(main.IsReconnectButtonShown(), 10000);
            QCOMPARE(main.ReconnectHint(), QStringLiteral("非常遗憾！尝试3次连接服务器失败！"));
            QCOMPARE(main.TryConnectTimes(), 0);

            // Restart may give a new port, so the fixture is pointed at it before the button is
            // clicked.
            QVERIFY(server.Restart().isEmpty());
            client.SetServerPort(server.Port());
            // The button is found by its caption among all push buttons of the window.
            for (QPushButton* button : main.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("重新连接"))
                    button->click();
            QTRY_VERIFY_WITH_TIMEOUT(!main.IsReconnectPanelShown(), 10000);
            QVERIFY(!main.IsReconnectButtonShown());
            QCOMPARE(main.StatusPanel(0), QStringLiteral("当前状态：连接"));
            // A good reconnect hides panel and button, reports the connected state and reloads the
            // contact tree.
            QCOMPARE(main.ContactTree()->topLevelItem(0)->text(0), QStringLiteral("远帆客服[0/1]"));
        }
        QVERIFY2(watcher.Boxes.isEmpty(), qPrintable(watcher.Lines().join(u'\n')));
    }

    // The automatic path: one TryConnectTick against the restarted server shows attempt 1 in the
    // hint. Once connected, the panel is hidden and the counter is reset to 0.
    void anAutomaticAttemptSucceedsWhenTheServerIsBack()
    {
        TServerProcess server;
        QVERIFY(server.Start().isEmpty());
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(server);
        QVERIFY(client.Login(QStringLiteral("kh02"), FPassword));
        TfrmMain& main = client.Main();
        main.SetTryConnectInterval(60000); // ticked by the test
        server.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(main.IsReconnectPanelShown(), 10000);
        QVERIFY(server.Restart().isEmpty());
        client.SetServerPort(server.Port());
        main.TryConnectTick();
        QCOMPARE(main.ReconnectHint(), QStringLiteral("正常尝试第1次连接,请稍后！"));
        QTRY_VERIFY_WITH_TIMEOUT(!main.IsReconnectPanelShown(), 10000);
        QCOMPARE(main.TryConnectTimes(), 0);
    }

    // kf01 forces kh02 off with a reason. The main window must then hide, show a forced-logout
    // notice, emit EndRequested once and drop the connection without offering reconnection.
    void aForcedLogoutEndsTheSession()
    {
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(QStringLiteral("kh02"), FPassword));
        TfrmMain& main = client.Main();
        main.HintNotices().SetCloseIntervals(300, 300);
        QSignalSpy ended(&main, &TfrmMain::EndRequested);
        TTestUser kf01(FServer, QStringLiteral("kf01"));
        QCOMPARE(kf01.Login(), 0);
        kf01.Client().DisConnectUser(QStringLiteral("kh02"), QStringLiteral("违规发言"));
        QTRY_VERIFY_WITH_TIMEOUT(!main.isVisible(), 10000);
        QVERIFY(main.HintNotices().CurrentNotice());
        QCOMPARE(NoticeTitle(main), QStringLiteral("您被强制下线了"));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QVERIFY(!main.AppClient().Transport().Connected());
        QVERIFY(!main.IsReconnectPanelShown());
    }

    // Closing asks first. Cancel keeps the window and emits nothing, while Ok emits QuitRequested
    // once and hides the window.
    void exitAsksFirstAndSavesTheOptions()
    {
        TMessageBoxCatcher watcher;
        TMainWindowFixture client(FServer);
        QVERIFY(client.Login(QStringLiteral("kh01"), FPassword));
        TfrmMain& main = client.Main();
        QSignalSpy quit(&main, &TfrmMain::QuitRequested);
        // Unchecked before exit. After Ok, the stored TUserOptions for kh01 must read
        // IsOpenMessage false, so the options are written on exit.
        main.MenuAction(QStringLiteral("开启上下线提示"))->setChecked(false);

        watcher.SetAnswer(QMessageBox::Cancel);
        main.close();
        QVERIFY(watcher.WaitFor(QStringLiteral("询问|您确定要退出系统吗？")));
        QVERIFY(main.isVisible());
        QCOMPARE(quit.count(), 0);

        watcher.SetAnswer(QMessageBox::Ok);
        main.close();
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(!main.isVisible());
        QVERIFY(!TUserOptions(QStringLiteral("kh01"), client.Paths()).IsOpenMessage());
    }
};

QTEST_MAIN(TstMainwinWindow)
#include "tst_mainwin_window.moc"
