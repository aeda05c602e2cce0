// The six small windows of the main window: password change against a real
// SQLite demo database, forced offline and notices through a real server, the
// share text, the about box, the sign-up page and Enter acting as Tab.
#include "TMessageBoxCatcher.h"
#include "TServerTest.h"
#include "TTestUser.h"

#include "ChatFragments.h"
#include "THtmlView.h"
#include "TIniFile.h"
#include "TLoginContext.h"
#include "TMemoryCredentialStore.h"
#include "TMessageHandler.h"
#include "TPasswordHash.h"
#include "TdmMain.h"
#include "TfrmAbout.h"
#include "TfrmAdv.h"
#include "TfrmDisConnectUser.h"
#include "TfrmInputNotice.h"
#include "TfrmPwdModify.h"
#include "TfrmReg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

// Each private slot is a test that QTEST_MAIN runs in declaration order, with initTestCase once
// and init before each; an xxx_data slot supplies the rows its test reads with QFETCH. The server,
// config folder and credential store are fields, so every test shares one running server and one
// service configuration.
class TestMainwinDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void passwordChange_data();
    void passwordChange();
    void passwordUpdateFailureKeepsTheWindowOpen();
    void passwordWindowCancels();
    void enterActsAsTab_data();
    void enterActsAsTab();
    void forcedOffline();
    void forcedOfflineReasonIsLimited();
    void noticeWindow();
    void shareText_data();
    void shareText();
    void shareCopies();
    void aboutBox();
    void signUpAddress();
    void signUpPage();

private:
    std::unique_ptr<TdmMain> Dm();
    QString StoredPassword(const QString& operId);
    static void Show(QWidget& window);
    // findChild searches all descendants by objectName and gives null when no child of type T has
    // that name.
    template <class T> static T* Child(QWidget& parent, const char* name)
    {
        return parent.findChild<T*>(QString::fromLatin1(name));
    }

    // Started once in initTestCase; its database is both what the dialogs talk to and what
    // StoredPassword reads directly.
    TServerProcess FServer;
    // Holds the service config that points at FServer's database; Dm() builds every TdmMain on
    // this folder.
    QTemporaryDir FDir;
    // In-memory credential store handed to each TdmMain, so nothing is read from or written to the
    // machine's own store.
    TMemoryCredentialStore FStore;
};

namespace {

// Runs script in the view's page and blocks until its result arrives or 10 s pass, giving "<no
// answer>" on a timeout. The answer lives in a shared optional and the loop is reached through a
// QPointer because the callback can run after this function has returned, when the loop on the
// stack is gone.
QVariant Eval(THtmlView* view, const QString& script)
{
    auto answer = std::make_shared<std::optional<QVariant>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                [answer, waiting](const QVariant& v) {
                                    *answer = v;
                                    if (waiting)
                                        waiting->quit();
                                });
    loop.exec();
    return answer->value_or(QStringLiteral("<no answer>"));
}

} // namespace

// A failing server start aborts the whole run with its error text. The database URL is written
// under Service/CrmDatabase in the service config file of FDir, the folder Dm() passes to each
// TdmMain.
void TestMainwinDialogs::initTestCase()
{
    QVERIFY(FDir.isValid());
    const QString error = FServer.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TIniFile(TPathInfo(FDir.path()).ServiceConfigFile())
        .WriteString(QStringLiteral("Service"), QStringLiteral("CrmDatabase"), FServer.DatabaseUrl());
}

// The login context is global, so it is reset before every test; otherwise a CurOperID or
// ServerHost set by one test would leak into the next. The prefix and version set here are what
// the title checks and the about box's version label compare against.
void TestMainwinDialogs::init()
{
    LoginContext() = TLoginContext();
    LoginContext().AppTitlePrefix = QStringLiteral("KestrovanTrade ");
    LoginContext().ClientVersion = QStringLiteral("1.5.0");
}

// A fresh data module for each call, so one test's connection state cannot reach another.
std::unique_ptr<TdmMain> TestMainwinDialogs::Dm()
{
    return std::make_unique<TdmMain>(TServiceSettings(FStore, TPathInfo(FDir.path())));
}

// Reads the stored value straight from the server database, bypassing the dialog; gives an empty
// string when there is no such operator or the query fails.
QString TestMainwinDialogs::StoredPassword(const QString& operId)
{
    QSqlQuery query(FServer.Db());
    query.prepare(QStringLiteral("select Password from t_operator where OperID = ?"));
    query.addBindValue(operId);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// Focus and key checks need an active window, so every driven dialog waits here for activation
// first.
void TestMainwinDialogs::Show(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// An empty refusal means the change is accepted. The rows show the order of checks: " abc" against
// "abc" is refused as different, so the two entries are compared before any trimming; "   " twice
// is refused as blank, so blankness is judged after trimming; and one empty side gives the blank
// message, not the mismatch message.
void TestMainwinDialogs::passwordChange_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sure");
    QTest::addColumn<QString>("refusal"); // empty when the change goes through
    const QString blank = QStringLiteral("密码不能为空，请重新输入！");
    const QString different = QStringLiteral("您两次输入的新密码不一致，请重新输入！");
    QTest::newRow("blanks around, twice") << u" abc "_qs << u" abc "_qs << QString();
    QTest::newRow("blank before one") << u" abc"_qs << u"abc"_qs << different;
    QTest::newRow("other case") << u"abc"_qs << u"ABC"_qs << different;
    QTest::newRow("both empty") << QString() << QString() << blank;
    QTest::newRow("only blanks") << u"   "_qs << u"   "_qs << blank;
    QTest::newRow("confirmation empty") << u"abc"_qs << QString() << blank;
    QTest::newRow("new password empty") << QString() << u"abc"_qs << blank;
}

void TestMainwinDialogs::passwordChange()
{
    QFETCH(QString, password);
    QFETCH(QString, sure);
    QFETCH(QString, refusal);
    LoginContext().CurOperID = QStringLiteral("kh05");
    const QString before = StoredPassword(QStringLiteral("kh05"));
    const auto dm = Dm();
    // Connected first, so that the refusal branch can show the connection survives and the success
    // branch that it was closed.
    QVERIFY(dm->EnsureCrmConnection(nullptr));
    TMessageBoxCatcher boxes;
    TfrmPwdModify dialog(*dm);
    QCOMPARE(dialog.windowTitle(), u"KestrovanTrade   修改密码"_qs);
    Show(dialog);
    auto* edPassword = Child<QLineEdit>(dialog, "edPassword");
    auto* edPasswordSure = Child<QLineEdit>(dialog, "edPasswordSure");
    QVERIFY(edPassword && edPasswordSure);
    QCOMPARE(edPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(edPasswordSure->echoMode(), QLineEdit::Password);
    edPassword->setText(password);
    edPasswordSure->setText(sure);
    // Focus sits on the confirmation box so that the focus check after a refusal proves the dialog
    // moves it back to edPassword.
    edPasswordSure->setFocus();
    Child<QPushButton>(dialog, "btnModify")->click();

    // Checked straight after the click: the catcher answers the modal box inside the click's own
    // event loop, so it has already been recorded.
    QCOMPARE(boxes.Boxes.size(), 1);
    if (!refusal.isEmpty()) {
        QCOMPARE(boxes.Single().Title, u"错误"_qs);
        QCOMPARE(boxes.Single().Text, refusal);
        QCOMPARE(boxes.Single().Icon, QMessageBox::Warning);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), edPassword);
        // A refusal must leave the stored password untouched.
        QCOMPARE(StoredPassword(QStringLiteral("kh05")), before);
        QVERIFY(dm->IsConnected());
        return;
    }
    QCOMPARE(boxes.Single().Title, u"提示"_qs);
    QCOMPARE(boxes.Single().Text, u"密码修改成功！"_qs);
    QCOMPARE(boxes.Single().Icon, QMessageBox::Information);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dm->IsConnected()); // closed after the change
    const QString stored = StoredPassword(QStringLiteral("kh05"));
    // Row " abc " twice: the stored hash verifies "abc" but not " abc ", so the saved password is
    // trimmed, and the plain text never appears in the column.
    QVERIFY(TPasswordHash::Verify(QStringLiteral("abc"), stored));
    QVERIFY(!TPasswordHash::Verify(password, stored));
    QVERIFY(!stored.contains(QLatin1String("abc")));
}

// Operator "nobody" has no row, so the update cannot succeed; the critical box must name the
// operator and the dialog stays open, not accepted.
void TestMainwinDialogs::passwordUpdateFailureKeepsTheWindowOpen()
{
    LoginContext().CurOperID = QStringLiteral("nobody");
    const auto dm = Dm();
    TMessageBoxCatcher boxes;
    TfrmPwdModify dialog(*dm);
    Show(dialog);
    Child<QLineEdit>(dialog, "edPassword")->setText(QStringLiteral("secret"));
    Child<QLineEdit>(dialog, "edPasswordSure")->setText(QStringLiteral("secret"));
    Child<QPushButton>(dialog, "btnModify")->click();
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Single().Title, u"错误"_qs);
    QCOMPARE(boxes.Single().Icon, QMessageBox::Critical);
    QVERIFY2(boxes.Single().Text.contains(QLatin1String("nobody")), qPrintable(boxes.Single().Text));
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.result() != QDialog::Accepted);
}

// Escape and the Cancel button must both reject; the first dialog is scoped so it is destroyed
// before the second opens on the same data module.
void TestMainwinDialogs::passwordWindowCancels()
{
    const auto dm = Dm();
    {
        TfrmPwdModify dialog(*dm);
        Show(dialog);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    TfrmPwdModify dialog(*dm);
    Show(dialog);
    auto* cancel = Child<QPushButton>(dialog, "btnCancel");
    QCOMPARE(cancel->text(), u"取 消"_qs);
    QCOMPARE(Child<QPushButton>(dialog, "btnModify")->text(), u"修 改"_qs);
    cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// moves is true when Return must hand focus to the next widget; a plain memo and a button keep
// Return for themselves.
void TestMainwinDialogs::enterActsAsTab_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("moves");
    QTest::newRow("edit box") << u"edit"_qs << true;
    QTest::newRow("combo box") << u"combo"_qs << true;
    QTest::newRow("editable combo box") << u"editable combo"_qs << true;
    QTest::newRow("check box") << u"check"_qs << true;
    QTest::newRow("radio button") << u"radio"_qs << true;
    QTest::newRow("field memo") << u"field memo"_qs << true;
    QTest::newRow("field rich memo") << u"field rich memo"_qs << true;
    QTest::newRow("other memo keeps its lines") << u"memo"_qs << false;
    QTest::newRow("push button") << u"button"_qs << false;
}

// The password dialog is built first because the plain window below installs nothing itself; its
// Enter behaviour comes only from the handler left installed by that dialog.
void TestMainwinDialogs::enterActsAsTab()
{
    QFETCH(QString, kind);
    QFETCH(bool, moves);
    {
        // The password window installs the hook for good.
        const auto dm = Dm();
        TfrmPwdModify dialog(*dm);
        QVERIFY(TMessageHandler::IsInstalled());
        Show(dialog);
        auto* edPassword = Child<QLineEdit>(dialog, "edPassword");
        edPassword->setFocus();
        QTest::keyClick(edPassword, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(dialog, "edPasswordSure"));
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* control = nullptr;
    QPlainTextEdit* memo = nullptr;
    if (kind == QLatin1String("edit")) {
        control = new QLineEdit;
    } else if (kind.endsWith(QLatin1String("combo"))) {
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("鱼苗"), QStringLiteral("小鱼")});
        combo->setEditable(kind.startsWith(QLatin1String("editable")));
        control = combo;
    } else if (kind == QLatin1String("check")) {
        control = new QCheckBox(QStringLiteral("是否开户"));
    } else if (kind == QLatin1String("radio")) {
        control = new QRadioButton(QStringLiteral("男"));
    } else if (kind == QLatin1String("field rich memo")) {
        control = new QTextEdit;
        TMessageHandler::SetFieldMemo(control);
    } else if (kind.endsWith(QLatin1String("memo"))) {
        memo = new QPlainTextEdit;
        if (kind.startsWith(QLatin1String("field")))
            TMessageHandler::SetFieldMemo(memo);
        control = memo;
    } else {
        control = new QPushButton(QStringLiteral("确定"));
    }
    auto* next = new QLineEdit;
    layout->addWidget(control);
    layout->addWidget(next);
    Show(window);
    control->setFocus();
    QWidget* focused = QApplication::focusWidget();
    // An editable combo can put focus on its inner line edit, tied to the combo by a focus proxy
    // in one direction or the other, so the key goes to whichever widget really holds focus.
    QVERIFY(focused == control || focused->focusProxy() == control || control->focusProxy() == focused);
    QTest::keyClick(focused, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget() == next, moves);
    // A plain memo takes Return as a newline and keeps focus; a field memo moves on and keeps its
    // text empty. The memo is cleared and the keypad Enter key is checked the same way.
    if (memo) {
        QCOMPARE(memo->toPlainText(), moves ? QString() : u"\n"_qs);
        memo->clear();
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget() == next, moves);
    }
}

// Both users log in so that admin's dialog can reach kh01 through the server; 0 from Login means
// success.
void TestMainwinDialogs::forcedOffline()
{
    TTestUser admin(FServer, QStringLiteral("admin"));
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    QCOMPARE(admin.Login(), 0);
    QCOMPARE(kh01.Login(), 0);

    TMessageBoxCatcher boxes;
    TfrmDisConnectUser dialog(admin.Client());
    QCOMPARE(dialog.windowTitle(), u"强制用户下线"_qs);
    dialog.SetUserID(QStringLiteral("kh01"));
    dialog.SetShowName(QStringLiteral("张伟"));
    QCOMPARE(dialog.UserID(), u"kh01"_qs);
    QCOMPARE(dialog.ShowName(), u"张伟"_qs);
    QCOMPARE(Child<QLabel>(dialog, "LbHint")->text(), u"您将强制用户张伟退出系统！请输入理由！"_qs);
    Show(dialog);
    auto* reason = Child<QPlainTextEdit>(dialog, "MmoReason");
    auto* ok = Child<QPushButton>(dialog, "btnOk");
    QCOMPARE(ok->text(), u"确定"_qs);
    QCOMPARE(Child<QPushButton>(dialog, "btnCancel")->text(), u"取消"_qs);

    // A reason of only spaces and newlines counts as empty: one information box, and the dialog
    // stays open.
    reason->setPlainText(QStringLiteral("  \n "));
    ok->click();
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Single().Title, u"提示"_qs);
    QCOMPARE(boxes.Single().Text, u"请输入您强制对方下线的理由！"_qs);
    QCOMPARE(boxes.Single().Icon, QMessageBox::Information);
    QVERIFY(dialog.isVisible());

    reason->setPlainText(QStringLiteral("  发布不当言论 \n"));
    ok->click();
    // Still one box: a successful send shows no box.
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The reason arrives trimmed: leading spaces and the trailing newline are gone.
    QCOMPARE(kh01.WaitFor(QStringLiteral("DisConnectUser|")), u"DisConnectUser|发布不当言论"_qs);
    // Only the confirmed reason went out.
    QCOMPARE(kh01.Matching(QStringLiteral("DisConnectUser|")).size(), 1);
}

// The reason box holds at most 100 characters; no login is needed because nothing is sent.
void TestMainwinDialogs::forcedOfflineReasonIsLimited()
{
    TTestUser admin(FServer, QStringLiteral("admin"));
    TfrmDisConnectUser dialog(admin.Client());
    Show(dialog);
    auto* reason = Child<QPlainTextEdit>(dialog, "MmoReason");
    reason->setPlainText(QString(150, QLatin1Char('a')));
    QCOMPARE(reason->toPlainText(), QString(100, QLatin1Char('a')));
    // Typing at the limit adds nothing; pasting in the middle keeps the rest.
    reason->moveCursor(QTextCursor::End);
    QTest::keyClicks(reason, QStringLiteral("xyz"));
    QCOMPARE(reason->toPlainText(), QString(100, QLatin1Char('a')));
    // 98 characters leave room for 2, so of the five inserted characters only the first two stay,
    // in front: 2 + 98 = 100.
    reason->setPlainText(QString(98, QLatin1Char('a')));
    reason->moveCursor(QTextCursor::Start);
    reason->insertPlainText(QStringLiteral("理由五个字"));
    QCOMPARE(reason->toPlainText(), u"理由"_qs + QString(98, QLatin1Char('a')));
    Child<QPushButton>(dialog, "btnCancel")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestMainwinDialogs::noticeWindow()
{
    TTestUser admin(FServer, QStringLiteral("admin"));
    TTestUser kh02(FServer, QStringLiteral("kh02"));
    QCOMPARE(admin.Login(), 0);
    QCOMPARE(kh02.Login(), 0);

    // The notice type passed in chooses the title; type 3 and type 99 get different ones.
    QCOMPARE(TfrmInputNotice(admin.Client(), 3).windowTitle(), u"发送公告"_qs);
    TMessageBoxCatcher boxes;
    TfrmInputNotice dialog(admin.Client(), 99);
    QCOMPARE(dialog.windowTitle(), u"系统通知"_qs);
    QCOMPARE(dialog.NoticeType(), 99);
    Show(dialog);
    auto* memo = Child<QPlainTextEdit>(dialog, "MmoNotice");
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(0, 0, 0x80));
    QCOMPARE(dialog.NoticeFont().Color, 0x800000);
    QCOMPARE(Child<QPushButton>(dialog, "btnFont")->text(), u"设置字体"_qs);
    QCOMPARE(Child<QPushButton>(dialog, "btnCancel")->text(), u"取消"_qs);
    auto* send = Child<QPushButton>(dialog, "btnSend");
    QCOMPARE(send->text(), u"发送"_qs);

    // Whitespace-only text is refused, and focus goes back to the memo even though the send button
    // held it.
    memo->setPlainText(QStringLiteral(" \n "));
    send->setFocus();
    send->click();
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Single().Title, u"提示"_qs);
    QCOMPARE(boxes.Single().Text, u"请输入内容！"_qs);
    QCOMPARE(boxes.Single().Icon, QMessageBox::Information);
    QCOMPARE(dialog.focusWidget(), memo);
    QVERIFY(dialog.isVisible());

    // A bold font set on the memo must show up in NoticeFont, which is what the sent HTML is built
    // from.
    QFont font = memo->font();
    font.setBold(true);
    memo->setFont(font);
    memo->setPlainText(QStringLiteral("今晚八点 直播\n欢迎收看"));
    // The expected HTML is built from the text with CR LF line breaks, so the dialog converts the
    // memo's newlines before formatting.
    const QString html = Chat::NoticeHtml(QStringLiteral("今晚八点 直播\r\n欢迎收看"), dialog.NoticeFont());
    QVERIFY(dialog.NoticeFont().Bold);
    send->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The received line carries the notice type 99 from the constructor, followed by the HTML.
    QCOMPARE(kh02.WaitFor(QStringLiteral("RecNotice|")), u"RecNotice|-1|99|"_qs + html);
    QVERIFY(html.contains(QLatin1String("&nbsp;<br>")));
}

// lastLine is the download line with an id query only for type 4, which uses its own UserId, and
// for type 2 with a non-blank IBOperID, which uses that; "  " counts as blank, and types 1, 3 and
// 99 never get an id.
void TestMainwinDialogs::shareText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("ibOperId");
    QTest::addColumn<QString>("lastLine");
    const QString site = QStringLiteral("下载地址： http://www.qhyf.example/");
    QTest::newRow("adviser A7") << 4 << u"A7"_qs << u"gw09"_qs << site + u"?id=A7"_qs;
    QTest::newRow("expert with IB account") << 2 << u"zj01"_qs << u"gw01"_qs << site + u"?id=gw01"_qs;
    QTest::newRow("expert without IB account") << 2 << u"zj01"_qs << u"  "_qs << site;
    QTest::newRow("customer") << 1 << u"kh01"_qs << u"gw01"_qs << site;
    QTest::newRow("staff") << 3 << u"kf01"_qs << QString() << site;
    QTest::newRow("administrator") << 99 << u"admin"_qs << QString() << site;
}

void TestMainwinDialogs::shareText()
{
    QFETCH(int, type);
    QFETCH(QString, userId);
    QFETCH(QString, ibOperId);
    QFETCH(QString, lastLine);
    TMeInfo me;
    me.UserType = type;
    me.UserId = userId;
    me.IBOperID = ibOperId;
    const QString expected = QStringLiteral("青禾远帆，中国领先的股票期货免费学习培训平台\n"
                                            "\n"
                                            "1、24小时全球财经新闻、股票期货实时行情\n"
                                            "2、专家在线答疑、培训、实盘指导\n"
                                            "3、海量股票、期货等金融投资知识学习\n"
                                            "\n"
                                            "专家资源：经济学家、证券期货公司研究院精英、私募基金经\n"
                                            "理、民间实盘高手\n"
                                            "\n") +
                             lastLine;
    // Not shown: the share text is already filled in when the dialog is constructed, and the base
    // address gains a trailing slash before the query.
    TfrmAdv dialog(me, QStringLiteral("http://www.qhyf.example"));
    QCOMPARE(dialog.windowTitle(), u"青禾远帆-分享"_qs);
    QCOMPARE(Child<QPlainTextEdit>(dialog, "mmoShare")->toPlainText(), expected);
}

void TestMainwinDialogs::shareCopies()
{
    TMeInfo me;
    me.UserType = 4;
    me.UserId = QStringLiteral("A7");
    TMessageBoxCatcher boxes;
    TfrmAdv dialog(me, QStringLiteral("http://www.qhyf.example"));
    Show(dialog);
    // Cleared first, so the comparison proves the button wrote the clipboard.
    QApplication::clipboard()->clear();
    auto* copy = Child<QPushButton>(dialog, "btnCopy");
    QCOMPARE(copy->text(), u"复制分享"_qs);
    copy->click();
    // The button copies exactly what the static ShareText builds for the same user and address.
    QCOMPARE(QApplication::clipboard()->text(),
             TfrmAdv::ShareText(me, QStringLiteral("http://www.qhyf.example")));
    QVERIFY(QApplication::clipboard()->text().endsWith(QLatin1String("/?id=A7")));
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Single().Title, u"提示"_qs);
    QCOMPARE(boxes.Single().Text, u"复制成功，请按键盘Ctrl+V或鼠标右键选择粘贴进行分享！"_qs);
    QCOMPARE(boxes.Single().Icon, QMessageBox::Information);
}

void TestMainwinDialogs::aboutBox()
{
    // Overrides the prefix from init; the version label is built from ClientVersion "1.5.0" set
    // there.
    LoginContext().AppTitlePrefix = QStringLiteral("KestrovanTrade【白金版】 ");
    TfrmAbout dialog;
    QCOMPARE(dialog.windowTitle(), u"关于  KestrovanTrade【白金版】 "_qs);
    QCOMPARE(Child<QLabel>(dialog, "lbSlogan")->text(), u"中国领先的金融投资学习培训终端"_qs);
    QCOMPARE(Child<QLabel>(dialog, "lbTitle")->text(), u"青禾远帆 砺锋一号"_qs);
    QCOMPARE(Child<QLabel>(dialog, "lbVersion")->text(), u"版本：Beta V1.5.0"_qs);
    QVERIFY(!Child<QLabel>(dialog, "imgIcon")->pixmap().isNull());
    Show(dialog);
    auto* ok = Child<QPushButton>(dialog, "btnOk");
    QCOMPARE(ok->text(), u"确定"_qs);
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestMainwinDialogs::signUpAddress()
{
    // The static form builds the address from any host, on port 81 and the Reg.aspx page.
    QCOMPARE(TfrmReg::RegAddress(QStringLiteral("web.example")), u"http://web.example:81/Reg.aspx"_qs);
    QTemporaryDir program;
    const TPathInfo paths(program.path());
    TIniFile(paths.ConfigFile())
        .WriteString(QStringLiteral("Server"), QStringLiteral("Host"), u"10.0.0.8"_qs);
    // Before the first login the installation's host is used.
    QCOMPARE(TfrmReg(paths).Address(), u"http://10.0.0.8:81/Reg.aspx"_qs);
    // Once a login has set ServerHost, it wins over the host in the installation's config file.
    LoginContext().ServerHost = QStringLiteral("web.example");
    TfrmReg dialog(paths);
    QCOMPARE(dialog.Address(), u"http://web.example:81/Reg.aspx"_qs);
    QCOMPARE(dialog.windowTitle(), u"KestrovanTrade 注册新用户"_qs);
    // Equal minimum and maximum sizes fix the window at 494 by 580.
    QCOMPARE(dialog.minimumSize(), QSize(494, 580));
    QCOMPARE(dialog.maximumSize(), QSize(494, 580));
}

// Writes a Tmpid to the local config and a local page with its own margin and border, then checks
// that the shown dialog fills deptid from Tmpid and strips the body's margin and border.
void TestMainwinDialogs::signUpPage()
{
    QTemporaryDir program;
    const TPathInfo paths(program.path());
    TIniFile(paths.LocalConfigFile())
        .WriteString(QStringLiteral("TradeParam"), QStringLiteral("Tmpid"), QStringLiteral("0301"));
    const QString page = program.filePath(QStringLiteral("Reg.html"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body style=\"margin:30px;border:4px solid red\"><form>"
               "<input id=\"deptid\" name=\"deptid\"><input id=\"name\"></form></body></html>");
    file.close();

    // Heap-allocated with WA_DeleteOnClose so that a close asked for by the page deletes it; the
    // QPointer turns null at that point and proves the close happened.
    auto* dialog = new TfrmReg(paths, page);
    QPointer<TfrmReg> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    THtmlView* view = dialog->View();
    QVERIFY(view->url().isEmpty()); // nothing loads before the window shows
    dialog->show();
    // Loading the web engine can be slow, hence 20 s; the "|| {}" makes the script give undefined
    // rather than throw while the field does not exist yet.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return Eval(view, QStringLiteral("(document.getElementById('deptid') || {}).value")) ==
                   u"0301"_qs;
        },
        20000));
    QCOMPARE(Eval(view, QStringLiteral("getComputedStyle(document.body).marginTop")), u"0px"_qs);
    QCOMPARE(Eval(view, QStringLiteral("getComputedStyle(document.body).borderTopStyle")), u"none"_qs);
    // The page's own script asks to close its window.
    view->page()->runJavaScript(QStringLiteral("window.close()"));
    QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }, 10000));
}

// Creates the QApplication and runs every private slot; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestMainwinDialogs)
#include "tst_mainwin_dialogs.moc"
