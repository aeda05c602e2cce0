// The required-field check of the CRM forms: the first empty required control
// is named in a "提示" box and takes the focus.
#include "TMessageBoxCatcher.h"

#include "RequiredFields.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

class TestCrmFields : public QObject
{
    Q_OBJECT

private slots:
    void firstEmptyRequiredControl_data();
    void firstEmptyRequiredControl();
    void nothingToCheck();
};

namespace {

// A form like the customer record: name, owner (a lookup combo), remark, date,
// and an optional phone that is never checked.
struct TForm
{
    QWidget Panel;
    QLineEdit* Name = new QLineEdit(&Panel);
    QLineEdit* Phone = new QLineEdit(&Panel);
    QWidget* Group = new QWidget(&Panel);
    QComboBox* Owner = new QComboBox(Group);
    QPlainTextEdit* Remark = new QPlainTextEdit(&Panel);
    QDateEdit* Date = new QDateEdit(&Panel);

    TForm()
    {
        auto* layout = new QVBoxLayout(&Panel);
        for (QWidget* control : {static_cast<QWidget*>(Name), static_cast<QWidget*>(Phone), Group,
                                 static_cast<QWidget*>(Remark), static_cast<QWidget*>(Date)})
            layout->addWidget(control);
        Require(Name, QStringLiteral("客户姓名"));
        Require(Owner, QStringLiteral("所属人员"));
        Require(Remark, QStringLiteral("跟进内容"));
        Require(Date, QStringLiteral("跟进日期"));
        Phone->setToolTip(QStringLiteral("固话1"));
        Owner->addItem(QStringLiteral("顾问王芳"), QStringLiteral("gw01"));
        Owner->addItem(QStringLiteral("（无）"), QString());
        Owner->setCurrentIndex(-1);
        // A date edit shows its empty state as the special text of its minimum.
        Date->setSpecialValueText(QStringLiteral(" "));
        Date->setDate(Date->minimumDate());
    }

    static void Require(QWidget* Control, const QString& Hint)
    {
        Control->setProperty("kvRequired", true);
        Control->setToolTip(Hint);
    }
};

} // namespace

void TestCrmFields::firstEmptyRequiredControl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("owner");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QString>("failing"); // tool tip of the control named, empty when the check passes

    const QString name = QStringLiteral("张伟");
    const QString remark = QStringLiteral("电话回访");
    QTest::newRow("all filled") << name << 0 << remark << true << QString();
    QTest::newRow("blank name") << QStringLiteral("  ") << 0 << remark << true << QStringLiteral("客户姓名");
    QTest::newRow("stops at the first")
        << QString() << -1 << QString() << false << QStringLiteral("客户姓名");
    QTest::newRow("no owner chosen") << name << -1 << remark << true << QStringLiteral("所属人员");
    QTest::newRow("owner without a key") << name << 1 << remark << true << QStringLiteral("所属人员");
    QTest::newRow("blank memo") << name << 0 << QStringLiteral(" \n ") << true << QStringLiteral("跟进内容");
    QTest::newRow("no date") << name << 0 << remark << false << QStringLiteral("跟进日期");
}

void TestCrmFields::firstEmptyRequiredControl()
{
    QFETCH(QString, name);
    QFETCH(int, owner);
    QFETCH(QString, remark);
    QFETCH(bool, dated);
    QFETCH(QString, failing);

    TForm form;
    form.Name->setText(name);
    form.Owner->setCurrentIndex(owner);
    form.Remark->setPlainText(remark);
    if (dated)
        form.Date->setDate(QDate(2024, 3, 1));
    form.Panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&form.Panel));
    form.Phone->setFocus();

    TMessageBoxCatcher boxes;
    QCOMPARE(CheckRequiredFields(&form.Panel), failing.isEmpty());
    if (failing.isEmpty()) {
        QVERIFY(boxes.Boxes.isEmpty());
        QCOMPARE(form.Panel.focusWidget(), form.Phone);
        return;
    }
    QCOMPARE(boxes.Lines(), QStringList{QStringLiteral("提示|") + failing + QStringLiteral("不能为空！")});
    // The box took the activation; the control is the one the form gives the focus to.
    QVERIFY(form.Panel.focusWidget());
    QCOMPARE(form.Panel.focusWidget()->toolTip(), failing);
}

void TestCrmFields::nothingToCheck()
{
    QWidget panel;
    auto* optional = new QLineEdit(&panel);
    optional->setToolTip(QStringLiteral("固话1"));
    TMessageBoxCatcher boxes;
    QVERIFY(CheckRequiredFields(&panel));
    QVERIFY(CheckRequiredFields(nullptr));
    QVERIFY(boxes.Boxes.isEmpty());
}

QTEST_MAIN(TestCrmFields)
#include "tst_crm_fields.moc"
