/*
 * Builds and runs the main window. It has a menu bar and a toolbar whose actions carry MenuRules
 * tags, a hidden left pane with notices and the contact tree, a tab widget of pages above a system
 * notice strip, and six status labels. The constructor creates the settings, sanitizer and notice
 * host, builds the widgets, then creates the archive and the application client and hooks up its
 * events. FinishStartup, run after login, loads the per-user options, opens the news tab and
 * applies menu permissions. Pages open through OpenChildForm, which reuses a tab with the same
 * caption, and close through CloseTab, which never closes the first tab.
 */
#include "TfrmMain.h"

#include "MenuRules.h"
#include "TContactTree.h"
#include "TDataManage.h"
#include "THintNoticeHost.h"
#include "THtmlSanitizer.h"
#include "THtmlView.h"
#include "TLoginContext.h"
#include "TPathInfo.h"
#include "TServiceSettings.h"
#include "TUserOptions.h"
#include "TVrxAppClient.h"
#include "TfrmAbout.h"
#include "TfrmAdv.h"
#include "TfrmCustomer.h"
#include "TfrmInputNotice.h"
#include "TfrmLogin.h"
#include "TfrmPwdModify.h"

#include "InstalledPrograms.h"
#include "TfrmHintNotice.h"
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString SearchPrompt = QStringLiteral("请输入昵称或者ID");
const QString NewsCaption = QStringLiteral("24小时新闻");

} // namespace

TfrmMain::TfrmMain(TdmMain& DmMain, TCredentialStore& Store, const TPathInfo& Paths, QWidget* Parent)
    : QMainWindow(Parent), FDmMain(DmMain), FStore(Store), FPaths(Paths)
{
    FServiceSettings = std::make_unique<TServiceSettings>(FStore, FPaths);
    FSanitizer = std::make_unique<THtmlSanitizer>(FPaths.FacePath(), FPaths.WaitImgFile());
    FHintNotices = std::make_unique<THintNoticeHost>(FPaths);
    // A points-plan link in a notice only selects an existing 积分计划 tab; with no creator,
    // OpenChildForm opens nothing new.
    FHintNotices->SetOnJifenLink([this] { OpenChildForm(nullptr, QStringLiteral("积分计划")); });
    BuildWindow();
    // Runs after BuildWindow, because it writes into the search box and the notice view created
    // there.
    InitMainState();
    FArchive = std::make_unique<TDataManage>(FPaths);
    FAppClient = std::make_unique<TVrxAppClient>(FPaths);
    // Handlers are attached only once the client exists; the menus built earlier read FAppClient
    // only when they are clicked.
    AttachClientHandlers();
    tmrTryConnect.setInterval(TryConnectInterval);
    connect(&tmrTryConnect, &QTimer::timeout, this, &TfrmMain::TryConnectTick);
}

TfrmMain::~TfrmMain()
{
    // The client's handlers capture this window: no event may reach it while it goes.
    FAppClient.reset();
}

void TfrmMain::InitMainState()
{
    FTryConnectTimes = 99;
    edtSearch->setText(SearchPrompt);
    WebDeptNotice->LoadAddress(QStringLiteral("about:blank"));
}

void TfrmMain::BuildWindow()
{
    setWindowTitle(QStringLiteral("青禾远帆 砺锋一号"));
    BuildMainMenu();
    BuildToolBar();

    MainPageControl = new QTabWidget(this);
    MainPageControl->setTabPosition(QTabWidget::South);
    MainPageControl->setDocumentMode(true);
    connect(MainPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        // Only the current tab carries a close button. Every tab's button is cleared first, and
        // the first tab, or no tab at all (index 0 or -1), gets none.
        for (int i = 0; i < MainPageControl->count(); ++i)
            MainPageControl->tabBar()->setTabButton(i, QTabBar::RightSide, nullptr);
        if (index <= 0)
            return;
        auto* close = new QToolButton(MainPageControl->tabBar());
        close->setText(QStringLiteral("×"));
        close->setAutoRaise(true);
        close->setFixedSize(16, 16);
        connect(close, &QToolButton::clicked, this, [this, close] {
            // The button lives on the tab bar, so its centre in tab bar coordinates finds its own
            // tab; if that fails, the current tab is closed.
            const int at = MainPageControl->tabBar()->tabAt(close->geometry().center());
            CloseTab(at < 0 ? MainPageControl->currentIndex() : at);
        });
        MainPageControl->tabBar()->setTabButton(index, QTabBar::RightSide, close);
    });

    WebSysNotice = new THtmlView(FPaths, THtmlView::TPageScripts::On, this);
    // A one-line strip under the pages; links that ask for a new window open inside it.
    WebSysNotice->setFixedHeight(29);
    WebSysNotice->setMinimumWidth(621);
    WebSysNotice->SetOnDocumentComplete([this] { WebSysNotice->RestyleBody(false); });
    WebSysNotice->SetOnNewWindow([](const QUrl&) {
        return THtmlView::TNewWindowAnswer{THtmlView::TNewWindowAction::OpenHere, nullptr};
    });

    auto* pages = new QWidget(this);
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    pagesLayout->setSpacing(0);
    pagesLayout->addWidget(MainPageControl, 1);
    pagesLayout->addWidget(WebSysNotice);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(BuildLeftPane());
    splitter->addWidget(pages);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    BuildContactMenu();
    BuildReconnectPanel();

    // Six fixed widths in pixels, one for each of the six StatusPanels that StatusPanel reads by
    // index.
    static const int widths[6] = {100, 100, 130, 150, 400, 300};
    for (int i = 0; i < 6; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setFixedWidth(widths[i]);
        statusBar()->addWidget(StatusPanels[i]);
    }
}

QWidget* TfrmMain::BuildLeftPane()
{
    PlLeft = new QWidget(this);
    PlLeft->setMinimumWidth(200);
    PlLeft->setMaximumWidth(320);
    auto* layout = new QVBoxLayout(PlLeft);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* noticeArea = new QGroupBox(QStringLiteral("通知区"), PlLeft);
    auto* important = new QGroupBox(QStringLiteral("重要公告"), noticeArea);
    WebDeptNotice = new THtmlView(FPaths, THtmlView::TPageScripts::Off, important);
    WebDeptNotice->setMinimumHeight(150);
    WebDeptNotice->SetOnDocumentComplete([this] { WebDeptNotice->RestyleBody(true); });
    (new QVBoxLayout(important))->addWidget(WebDeptNotice);
    (new QVBoxLayout(noticeArea))->addWidget(important);

    GroupContacts = new QGroupBox(QStringLiteral("在 线 咨 询"), PlLeft);
    edtSearch = new QLineEdit(GroupContacts);
    // Grey marks the prompt text; the user's first edit turns the text black.
    edtSearch->setStyleSheet(QStringLiteral("color: #808080;"));
    edtSearch->installEventFilter(this);
    TreeUserList = new TContactTree(GroupContacts);
    auto* contactsLayout = new QVBoxLayout(GroupContacts);
    contactsLayout->addWidget(edtSearch);
    contactsLayout->addWidget(TreeUserList, 1);

    ListBoxSearch = new QListWidget(GroupContacts);
    ListBoxSearch->hide();
    // textEdited fires only on user edits, so the prompt set by InitMainState does not start a
    // search.
    connect(edtSearch, &QLineEdit::textEdited, this, [this](const QString& text) {
        edtSearch->setStyleSheet(QStringLiteral("color: black;"));
        SearchUser(text.trimmed());
    });
    connect(ListBoxSearch, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The user id of the found item is stored in its UserRole data.
        ShowTalkForm(item->data(Qt::UserRole).toString(), false);
        ListBoxSearch->hide();
    });
    connect(TreeUserList, &QTreeWidget::itemDoubleClicked, this, [this] { SendImMesToSelected(); });
    connect(TreeUserList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click selects the contact under the pointer, or clears the current item on empty
        // space, so PrepareContactMenu works on what was clicked.
        if (QTreeWidgetItem* item = TreeUserList->itemAt(at))
            TreeUserList->setCurrentItem(item);
        else
            TreeUserList->setCurrentItem(nullptr);
        PrepareContactMenu();
        menuImUser->popup(TreeUserList->viewport()->mapToGlobal(at));
    });

    layout->addWidget(noticeArea);
    layout->addWidget(GroupContacts, 1);
    // The pane stays hidden until the toolbar's show button toggles it.
    PlLeft->hide();
    return PlLeft;
}

QAction* TfrmMain::AddMenuItem(QMenu* Menu, const QString& Caption, int Tag, std::function<void()> Action)
{
    QAction* item = Menu->addAction(Caption);
    MenuRules::SetTag(item, Tag);
    // Without an action, the item stays in the menu with its tag but is disabled.
    if (Action)
        connect(item, &QAction::triggered, this, std::move(Action));
    else
        item->setEnabled(false); // its window comes with its own subsystem
    return item;
}

QAction* TfrmMain::AddTabItem(QMenu* Menu, const QString& Caption, int Tag)
{
    return AddMenuItem(Menu, Caption, Tag, nullptr);
}

void TfrmMain::BuildMainMenu()
{
    QMenuBar* bar = menuBar();
    QMenu* system = bar->addMenu(QStringLiteral("系统"));
    AddMenuItem(system, QStringLiteral("修改密码"), 0, [this] {
        // Password change and customer management both go through EnsureCrm first and do nothing
        // if it fails.
        if (!EnsureCrm())
            return;
        TfrmPwdModify dialog(FDmMain, this);
        dialog.exec();
    });
    AddMenuItem(system, QStringLiteral("重新登录"), 0, [this] { ManualReconnect(); });
    AddMenuItem(system, QStringLiteral("用户管理"), 1, nullptr);
    AddMenuItem(system, QStringLiteral("部门管理"), 9, nullptr);
    AddMenuItem(system, QStringLiteral("排课管理"), 91, nullptr);
    AddTabItem(system, QStringLiteral("聊天记录"), 92);
    AddMenuItem(system, QStringLiteral("退出系统"), 0, [this] { close(); });

    QMenu* quotes = bar->addMenu(QStringLiteral("实时行情"));
    // The quote pages and the school pages have no creator here, so their items stay disabled.
    for (const QString& caption : {QStringLiteral("全球实时指数"), QStringLiteral("证券实时行情"),
                                   QStringLiteral("期货实时行情"), QStringLiteral("外汇黄金行情")})
        AddTabItem(quotes, caption, 0);
    QMenu* school = bar->addMenu(QStringLiteral("金融学院"));
    AddTabItem(school, QStringLiteral("股票学院"), 0);
    AddTabItem(school, QStringLiteral("期货学院"), 0);

    QMenu* weibo = bar->addMenu(QStringLiteral("微博"));
    mnWeibo = weibo->menuAction();
    AddMenuItem(weibo, QStringLiteral("发送微博"), 0, nullptr);
    AddMenuItem(weibo, QStringLiteral("授权微博"), 0, nullptr);

    QMenu* crm = bar->addMenu(QStringLiteral("CRM平台"));
    // The CRM menu as a whole carries MenuRules::CrmMenuTag, in addition to its items' own tags.
    MenuRules::SetTag(crm->menuAction(), MenuRules::CrmMenuTag);
    AddTabItem(crm, QStringLiteral("客户直通车"), 27);
    AddMenuItem(crm, QStringLiteral("客户管理"), 21, [this] {
        if (EnsureCrm())
            TfrmCustomer::ShowCustomerWindow(FDmMain);
    });
    AddMenuItem(crm, QStringLiteral("专家管理"), 23, nullptr);
    AddTabItem(crm, QStringLiteral("导航管理"), 26);

    QMenu* settings = bar->addMenu(QStringLiteral("设置"));
    mnSendSysNotify =
        AddMenuItem(settings, QStringLiteral("发送系统通知"), 0, [this] { ShowInputNotice(99); });
    mnSendSysNotice =
        AddMenuItem(settings, QStringLiteral("发送系统公告"), 0, [this] { ShowInputNotice(3); });
    mnOpenRoomSound = AddMenuItem(settings, QStringLiteral("开启专家课堂声音提示"), 0, [] {});
    mnOpenImSound = AddMenuItem(settings, QStringLiteral("开启一对一交流声音提示"), 0, [] {});
    mnOpenMessage = AddMenuItem(settings, QStringLiteral("开启上下线提示"), 0, [] {});
    // The three switches start checked; LoadUserOptions later replaces their states with the
    // user's saved ones.
    for (QAction* check : {mnOpenRoomSound, mnOpenImSound, mnOpenMessage}) {
        check->setCheckable(true);
        check->setChecked(true);
    }
    AddMenuItem(settings, QStringLiteral("耳麦测试"), 0,
                [this] { InstalledPrograms::StartInstalled(FPaths, QStringLiteral("MicroPhone.exe")); });

    QAction* update = bar->addAction(QStringLiteral("升级"));
    MenuRules::SetTag(update, 0);
    connect(update, &QAction::triggered, this,
            [this] { InstalledPrograms::StartInstalled(FPaths, QStringLiteral("Update.exe")); });
    QAction* bank = bar->addAction(QStringLiteral("网银导航"));
    MenuRules::SetTag(bank, 0);
    // Shown but disabled, like the other entries that have no action here.
    bank->setEnabled(false);

    QMenu* help = bar->addMenu(QStringLiteral("帮助"));
    AddMenuItem(help, QStringLiteral("分享"), 0, [this] {
        // Reads MeInfo and the public site only when clicked, so the text uses the logged-in
        // user's data.
        TfrmAdv dialog(FAppClient->MeInfo, FServiceSettings->PublicSite(), this);
        dialog.exec();
    });
    QAction* calc = AddMenuItem(help, QStringLiteral("计算器"), 0,
                                [] { InstalledPrograms::StartSystem(QStringLiteral("calc.exe")); });
    calc->setShortcut(QKeySequence(Qt::Key_F8));
    AddTabItem(help, QStringLiteral("服务指南"), 0);
    AddMenuItem(help, QStringLiteral("关于"), 0, [this] {
        TfrmAbout dialog(this);
        dialog.exec();
    });
}

void TfrmMain::BuildToolBar()
{
    tbKestrovan = addToolBar(QStringLiteral("tbKestrovan"));
    tbKestrovan->setMovable(false);
    tbKestrovan->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Toolbar buttons follow the same rule as menu items: tag 0, disabled without an action, and a
    // fixed size of 115 by 38.
    auto add = [this](const QString& caption, std::function<void()> action) {
        QAction* button = tbKestrovan->addAction(caption);
        MenuRules::SetTag(button, 0);
        if (action)
            connect(button, &QAction::triggered, this, std::move(action));
        else
            button->setEnabled(false);
        if (QWidget* widget = tbKestrovan->widgetForAction(button))
            widget->setFixedSize(115, 38);
        return button;
    };
    add(NewsCaption, [this] { OpenNewsTab(); });
    add(QStringLiteral(" 专家课堂"), nullptr);
    add(QStringLiteral(" 专家风采"), nullptr);
    add(QStringLiteral(" 专家专栏"), nullptr);
    add(QStringLiteral(" 专家藏金阁"), nullptr);
    add(QStringLiteral(" 理财产品库"), nullptr);
    add(QStringLiteral(" 青禾商城"), nullptr);
    add(QStringLiteral(" 积分计划"), nullptr);
    // Its caption starts with a space like the other toolbar captions, so a MenuAction lookup must
    // include that space.
    btnWindow = add(QStringLiteral(" 显示客服"), [this] { ToggleLeftPane(); });
}

void TfrmMain::ToggleLeftPane()
{
    const bool show = !PlLeft->isVisible();
    PlLeft->setVisible(show);
    btnWindow->setText(show ? QStringLiteral(" 隐藏客服") : QStringLiteral(" 显示客服"));
}

QMenuBar* TfrmMain::MainMenu() const
{
    return menuBar();
}

QAction* TfrmMain::MenuAction(const QString& Caption) const
{
    // Searches the top-level entries and one level of submenu items, then the toolbar. The first
    // exact caption match wins; if nothing matches, the result is nullptr.
    for (QAction* entry : menuBar()->actions()) {
        if (entry->text() == Caption)
            return entry;
        if (QMenu* menu = entry->menu())
            for (QAction* item : menu->actions())
                if (item->text() == Caption)
                    return item;
    }
    for (QAction* button : tbKestrovan->actions())
        if (button->text() == Caption)
            return button;
    return nullptr;
}

void TfrmMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    // The title is rebuilt on each show from the login context, so it reflects the values present
    // at that time.
    setWindowTitle(LoginContext().AppTitlePrefix + QStringLiteral("青禾远帆 砺锋一号 V") +
                   LoginContext().ClientVersion);
    const QString webHost = FServiceSettings->WebHost();
    // Loads the notice strip only once, and only when a web host is configured.
    if (!webHost.isEmpty() && WebSysNotice->url().isEmpty())
        WebSysNotice->LoadAddress(QStringLiteral("http://") + webHost + QStringLiteral(":81/NewsList.aspx"));
}

bool TfrmMain::OpenChildForm(const std::function<QWidget*()>& CreateForm, const QString& TCaption)
{
    // An existing page with that caption is selected and counts as success, without CreateForm
    // being called.
    if (FindPage(TCaption))
        return true;
    if (!CreateForm)
        return false; // the page's window comes with its own subsystem
    QWidget* form = CreateForm();
    if (!form) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("operchildform"));
        return false;
    }
    // Qt::Widget turns a form created as a top-level window into a child, so it can be embedded as
    // a tab page.
    form->setWindowFlags(Qt::Widget);
    MainPageControl->setCurrentIndex(MainPageControl->addTab(form, TCaption));
    form->show();
    return true;
}

bool TfrmMain::FindPage(const QString& Caption)
{
    bool found = false;
    // Every match is selected in turn, so with duplicate captions the last one ends up current.
    for (int i = 0; i < MainPageControl->count(); ++i) {
        if (MainPageControl->tabText(i) == Caption) {
            MainPageControl->setCurrentIndex(i);
            found = true;
        }
    }
    return found;
}

void TfrmMain::CloseTab(int Index)
{
    // Index 0 is never closed, and neither is any index out of range.
    if (Index <= 0 || Index >= MainPageControl->count())
        return;
    QWidget* page = MainPageControl->widget(Index);
    // removeTab leaves the widget alive, so it is closed here and deleted once control returns to
    // the event loop.
    MainPageControl->removeTab(Index);
    page->close();
    page->deleteLater();
    MainPageControl->setCurrentIndex(0);
}

void TfrmMain::OpenNewsTab()
{
    OpenChildForm(
        [this]() -> QWidget* {
            // Created without a parent; addTab in OpenChildForm gives it the tab widget as parent.
            auto* view = new THtmlView(FPaths, THtmlView::TPageScripts::On);
            const QString webHost = FServiceSettings->WebHost();
            if (!webHost.isEmpty())
                view->LoadAddress(QStringLiteral("http://") + webHost + QStringLiteral(":81/news.aspx"));
            else // an installation without the service's web site says so instead of an empty page
                view->WriteHtmlToWeb(
                    QStringLiteral("<p style=\"color:#808080;margin:20px\">未设置服务网站地址"
                                   "（Service.ini 的 [Service] WebHost），新闻页面无法显示。</p>"),
                    false, true);
            return view;
        },
        NewsCaption);
}

void TfrmMain::LoadUserOptions()
{
    // Options are stored per user id, so this must run after login has set MeInfo.UserId.
    const TUserOptions options(FAppClient->MeInfo.UserId, FPaths);
    mnOpenMessage->setChecked(options.IsOpenMessage());
    mnOpenRoomSound->setChecked(options.IsOpenRoomSound());
    mnOpenImSound->setChecked(options.IsOpenImSound());
    FIMMessageFont = options.ImFont();
}

void TfrmMain::SaveUserOptions()
{
    TUserOptions options(FAppClient->MeInfo.UserId, FPaths);
    options.SetIsOpenMessage(mnOpenMessage->isChecked());
    options.SetIsOpenRoomSound(mnOpenRoomSound->isChecked());
    options.SetIsOpenImSound(mnOpenImSound->isChecked());
    options.SetImFont(FIMMessageFont);
}

bool TfrmMain::IsOpenMessage() const
{
    return mnOpenMessage->isChecked();
}

bool TfrmMain::IsOpenRoomSound() const
{
    return mnOpenRoomSound->isChecked();
}

bool TfrmMain::IsOpenImSound() const
{
    return mnOpenImSound->isChecked();
}

void TfrmMain::FinishStartup()
{
    LoadUserOptions();
    OpenNewsTab();
    // For any user type other than 99, the menu bar and toolbar pass through ApplyPermission with
    // the user's modules.
    if (LoginContext().CurUserType != 99)
        MenuRules::ApplyPermission(menuBar(), tbKestrovan, LoginContext().CurEnumModule);
}

QString TfrmMain::StatusPanel(int Index) const
{
    // An out-of-range index gives an empty string instead of reading past the six panels.
    return Index >= 0 && Index < 6 ? StatusPanels[Index]->text() : QString();
}

void TfrmMain::ShowInputNotice(int NoticeType)
{
    // The dialog is modal: the notice has been sent, or not, by the time this returns.
    TfrmInputNotice dialog(*FAppClient, NoticeType, this);
    dialog.exec();
}
