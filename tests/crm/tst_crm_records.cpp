// Customer records and follow-ups against the real server's demo database:
// the checks before saving, new-record defaults, editing, the unused customer
// accounts, owner changes, follow-ups and the follow-up report.
#include "TCrmDemoDatabase.h"
#include "TServerTest.h"

#include "TCustomerRecord.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

// These tests call TCustomerRecord directly on FDemo's database, creating records as FStaff. Rows
// added by one slot stay for later slots, so checks rely on the returned numbers, on counts taken
// just before, or on the fixed demo accounts.
class TestCrmRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedRecordsWriteNothing_data();
    void refusedRecordsWriteNothing();
    void companyWithOnlyItsNameIsSaved();
    void newRecordStoresItsDefaults();
    void editingChangesOnlyWhatWasEdited();
    void loadingAMissingRecordFails();
    void unusedAccountsNeverOfferAUsedOne();
    void ownerChangeOfSeveralRecords();
    void ownerChangeNeedsAnOwner();
    void followUpsAddEditDelete();
    void followUpsNeedDateAndText_data();
    void followUpsNeedDateAndText();
    void reportComposesNameAndMobile();
    void reportShowsWhatTheUserMaySee_data();
    void reportShowsWhatTheUserMaySee();

private:
    QSqlRecord Row(int No);
    int Count(const QString& Table);
    // A saved record of the given name, owner and company.
    int AddCustomer(const QString& Name, const QString& Owner, const QString& Corp = QString());
    int AddTrace(int CustNo, const QString& Text, int DaysAgo);

    TCrmDemoDatabase FDemo;
    // New records made with this context get kf01 as their owner, as newRecordStoresItsDefaults
    // checks.
    const TLoginContext FStaff = TCrmDemoDatabase::Context(QStringLiteral("kf01"), 3, QStringLiteral("0001"));
};

void TestCrmRecords::initTestCase()
{
    KV_REQUIRE_DATABASE();
    const QString error = FDemo.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QSqlRecord TestCrmRecords::Row(int No)
{
    QSqlQuery query(FDemo.Db());
    query.prepare(QStringLiteral("SELECT * FROM t_customer WHERE No = ?"));
    query.addBindValue(No);
    // An empty QSqlRecord is returned when no row matches, and its values are invalid.
    return query.exec() && query.next() ? query.record() : QSqlRecord();
}

int TestCrmRecords::Count(const QString& Table)
{
    QSqlQuery query(FDemo.Db());
    // Returns -1 when the query fails. Table is concatenated into the SQL, so only literal table
    // names are passed.
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + Table) && query.next()
               ? query.value(0).toInt()
               : -1;
}

// A Corp sets Property to 1 along with the company name. A failed save only logs its error, and
// value_or turns the missing number into -1.
int TestCrmRecords::AddCustomer(const QString& Name, const QString& Owner, const QString& Corp)
{
    TCustomerRecord record = TCustomerRecord::New(FStaff);
    record.SetValue(QStringLiteral("CustName"), Name);
    record.SetValue(QStringLiteral("BOperID"), Owner);
    if (!Corp.isEmpty()) {
        record.SetValue(QStringLiteral("Property"), 1);
        record.SetValue(QStringLiteral("Corp"), Corp);
    }
    QString error;
    if (!record.Save(FDemo.Dm(), &error))
        qWarning() << error;
    return record.No().value_or(-1);
}

int TestCrmRecords::AddTrace(int CustNo, const QString& Text, int DaysAgo)
{
    TCustomerRecord::TTrace trace;
    trace.CustNo = CustNo;
    // The date is midnight of the day DaysAgo days before today: 3 gives three days ago at 00:00.
    trace.Date = QDate::currentDate().addDays(-DaysAgo).startOfDay();
    trace.Text = Text;
    QString error;
    if (!TCustomerRecord::SaveTrace(FDemo.Dm(), trace, &error))
        qWarning() << error;
    QSqlQuery query(FDemo.Db());
    // SaveTrace reports only success, so the new trace's number is taken as the highest No of that
    // customer. It returns -1 when the query fails.
    query.prepare(QStringLiteral("SELECT MAX(No) FROM t_custtrace WHERE CustNo = ?"));
    query.addBindValue(CustNo);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

void TestCrmRecords::refusedRecordsWriteNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("problemColumn");
    QTest::addColumn<QString>("message");

    // Each limit is exceeded by one: 61 characters for a name limited to 60, 501 for notes limited
    // to 500, and the 7-character "kh0001x" for an account limited to 6.
    const QString longName(61, u'名');
    // Each row breaks one column. "existing" rows load kh01, and new rows start from a record
    // already named 赵六, so that only the column under test fails.
    QTest::newRow("new, no name at all") << false << u"CustName"_qs << QVariant(u"   "_qs) << u"CustName"_qs
                                         << u"姓名或企业名称必须填写一个！"_qs;
    QTest::newRow("new, no registration date")
        << false << u"RegDate"_qs << QVariant() << u"RegDate"_qs << u"登记日期必须填写！"_qs;
    QTest::newRow("new, name too long")
        << false << u"CustName"_qs << QVariant(longName) << u"CustName"_qs << u"姓名不能超过60个字符！"_qs;
    QTest::newRow("new, age in words")
        << false << u"Age"_qs << QVariant(u"三十"_qs) << u"Age"_qs << u"年龄必须是整数！"_qs;
    QTest::newRow("new, capital with decimals")
        << false << u"Moneys"_qs << QVariant(u"12.5"_qs) << u"Moneys"_qs << u"资金量必须是整数！"_qs;
    QTest::newRow("new, birthday no date")
        << false << u"Birthday"_qs << QVariant(u"明年"_qs) << u"Birthday"_qs << u"生日不是有效的日期！"_qs;
    QTest::newRow("edit, name removed") << true << u"CustName"_qs << QVariant(QString()) << u"CustName"_qs
                                        << u"姓名或企业名称必须填写一个！"_qs;
    QTest::newRow("edit, notes too long") << true << u"PNotes"_qs << QVariant(QString(501, u'x'))
                                          << u"PNotes"_qs << u"个人备注不能超过500个字符！"_qs;
    QTest::newRow("edit, account too long")
        << true << u"OperID"_qs << QVariant(u"kh0001x"_qs) << u"OperID"_qs << u"CTA账号不能超过6个字符！"_qs;
}

void TestCrmRecords::refusedRecordsWriteNothing()
{
    QFETCH(bool, existing);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, problemColumn);
    QFETCH(QString, message);

    const int kh01 = FDemo.CustomerNo(u"kh01"_qs);
    TCustomerRecord record = TCustomerRecord::New(FStaff);
    if (existing) {
        // Assigning the loaded kh01 replaces the new record. The dereference takes kh01 to exist.
        record = *TCustomerRecord::Load(FDemo.Dm(), kh01);
    } else {
        record.SetValue(u"CustName"_qs, u"赵六"_qs);
    }
    record.SetValue(column, value);

    // Check names the failing column and message without touching the database. Save must then
    // refuse with the same message.
    const std::optional<TCustomerRecord::TProblem> problem = record.Check();
    QVERIFY(problem);
    QCOMPARE(problem->Column, problemColumn);
    QCOMPARE(problem->Message, message);

    const int before = Count(u"t_customer"_qs);
    const QSqlRecord rowBefore = Row(kh01);
    QString error;
    // After the refused save, the row count is unchanged, a new record still has no No while a
    // loaded one keeps its own, and kh01's row matches column by column.
    QVERIFY(!record.Save(FDemo.Dm(), &error));
    QCOMPARE(error, message);
    QCOMPARE(Count(u"t_customer"_qs), before);
    QCOMPARE(record.No().has_value(), existing);
    const QSqlRecord rowAfter = Row(kh01);
    for (int i = 0; i < rowBefore.count(); ++i)
        QCOMPARE(rowAfter.value(i), rowBefore.value(i));
}

void TestCrmRecords::companyWithOnlyItsNameIsSaved()
{
    TCustomerRecord record = TCustomerRecord::New(FStaff);
    record.SetValue(u"Property"_qs, 1);
    record.SetValue(u"Corp"_qs, u"青禾物产有限公司"_qs);
    // A company record passes Check without a CustName. CustName is stored as NULL, and
    // DisplayName falls back to the company name.
    QVERIFY(!record.Check());
    QString error;
    QVERIFY2(record.Save(FDemo.Dm(), &error), qPrintable(error));
    QVERIFY(record.No());

    const QSqlRecord row = Row(*record.No());
    QCOMPARE(row.value(u"Corp"_qs).toString(), u"青禾物产有限公司"_qs);
    QVERIFY(row.value(u"CustName"_qs).isNull());
    QCOMPARE(row.value(u"Property"_qs).toInt(), 1);
    QCOMPARE(record.DisplayName(), u"青禾物产有限公司"_qs);
}

void TestCrmRecords::newRecordStoresItsDefaults()
{
    // Only the name is set. The owner comes from FStaff, RegDate is today, the listed flags are
    // stored as 0 rather than NULL, Sex is 1, and OpenDate and OperID stay NULL.
    TCustomerRecord record = TCustomerRecord::New(FStaff);
    record.SetValue(u"CustName"_qs, u"钱七"_qs);
    QString error;
    QVERIFY2(record.Save(FDemo.Dm(), &error), qPrintable(error));

    const QSqlRecord row = Row(*record.No());
    QCOMPARE(row.value(u"CustName"_qs).toString(), u"钱七"_qs);
    QCOMPARE(row.value(u"BOperID"_qs).toString(), u"kf01"_qs);
    const std::optional<TCustomerRecord> loaded = TCustomerRecord::Load(FDemo.Dm(), *record.No());
    QVERIFY(loaded);
    // RegDate is read through Load, while the other values come from the raw row.
    QCOMPARE(loaded->Value(u"RegDate"_qs).toDateTime().date(), QDate::currentDate());
    for (const QString& zero : {u"Property"_qs, u"Mo"_qs, u"Moneys"_qs, u"IfTrade"_qs, u"IfKestrovan"_qs,
                                u"IfCapiManage"_qs, u"IfStock"_qs}) {
        QVERIFY2(!row.value(zero).isNull(), qPrintable(zero));
        QVERIFY2(row.value(zero).toInt() == 0, qPrintable(zero));
    }
    QCOMPARE(row.value(u"Sex"_qs).toInt(), 1);
    QVERIFY(row.value(u"OpenDate"_qs).isNull());
    QVERIFY(row.value(u"OperID"_qs).isNull());
}

void TestCrmRecords::editingChangesOnlyWhatWasEdited()
{
    const int kh01 = FDemo.CustomerNo(u"kh01"_qs);
    std::optional<TCustomerRecord> record = TCustomerRecord::Load(FDemo.Dm(), kh01);
    QVERIFY(record);
    QCOMPARE(record->DisplayName(), u"张伟"_qs);
    const QSqlRecord before = Row(kh01);

    record->SetValue(u"Mobile2"_qs, u"13700000000"_qs);
    // The spaces around 42 are accepted, and 42 is stored. Field names are lowered so that the two
    // edited columns are skipped whatever case the driver reports.
    record->SetValue(u"Age"_qs, u" 42 "_qs);
    QString error;
    QVERIFY2(record->Save(FDemo.Dm(), &error), qPrintable(error));
    QCOMPARE(*record->No(), kh01);

    const QSqlRecord after = Row(kh01);
    QCOMPARE(after.value(u"Mobile2"_qs).toString(), u"13700000000"_qs);
    QCOMPARE(after.value(u"Age"_qs).toInt(), 42);
    for (int i = 0; i < before.count(); ++i) {
        const QString name = before.fieldName(i).toLower();
        if (name != u"mobile2"_qs && name != u"age"_qs)
            QVERIFY2(after.value(i) == before.value(i), qPrintable(name));
    }
}

void TestCrmRecords::loadingAMissingRecordFails()
{
    QString error;
    // Loading the missing number 987654 fails, and the error text must contain that number.
    QVERIFY(!TCustomerRecord::Load(FDemo.Dm(), 987654, &error));
    QVERIFY(error.contains(u"987654"_qs));
}

void TestCrmRecords::unusedAccountsNeverOfferAUsedOne()
{
    // Collects the OperIDs that UnusedAccounts offers for a context, in the order returned.
    const auto accounts = [this](const TLoginContext& context) {
        QStringList ids;
        for (const TOperatorChoice& choice : TCustomerRecord::UnusedAccounts(FDemo.Dm(), context))
            ids.append(choice.OperID);
        return ids;
    };
    // Every demo customer account already has its record.
    QCOMPARE(accounts(FStaff), QStringList());

    QSqlQuery query(FDemo.Db());
    // Four operators are added. FStaff's department 0001 is offered kh06 and kh07, sorted by ID
    // rather than in insert order, and gw06 of Type 4 is left out. Department 0002 is offered
    // kh08, and the context with an empty department is offered none.
    QVERIFY(
        query.exec(u"INSERT INTO t_operator (OperID, OperName, Type, DeptID) VALUES "
                   "('kh07', '孙八', 1, '0001'), ('kh06', '周九', 1, '0001'), ('kh08', '郑十', 1, '0002'), "
                   "('gw06', '顾问六', 4, '0001')"_qs));
    QCOMPARE(accounts(FStaff), (QStringList{u"kh06"_qs, u"kh07"_qs}));
    QCOMPARE(accounts(TCrmDemoDatabase::Context(u"kf02"_qs, 3, u"0002"_qs)), QStringList{u"kh08"_qs});
    QCOMPARE(accounts(TCrmDemoDatabase::Context(u"admin"_qs, 99, QString())), QStringList());

    // Once a saved record uses kh06 as its OperID, that account is no longer offered.
    TCustomerRecord record = TCustomerRecord::New(FStaff);
    record.SetValue(u"CustName"_qs, u"周九"_qs);
    record.SetValue(u"OperID"_qs, u"kh06"_qs);
    QVERIFY(record.Save(FDemo.Dm()));
    QCOMPARE(accounts(FStaff), QStringList{u"kh07"_qs});
}

void TestCrmRecords::ownerChangeOfSeveralRecords()
{
    // The moved records have different owners, and kept shares gw01 with two of them. ChangeOwner
    // therefore moves only the listed numbers, whatever their current owner.
    const QList<int> moved = {AddCustomer(u"甲"_qs, u"gw01"_qs), AddCustomer(u"乙"_qs, u"gw01"_qs),
                              AddCustomer(u"丙"_qs, u"kf01"_qs)};
    const int kept = AddCustomer(u"丁"_qs, u"gw01"_qs);
    QString error;
    QVERIFY2(TCustomerRecord::ChangeOwner(FDemo.Dm(), moved, u"zj01"_qs, &error), qPrintable(error));
    for (int no : moved)
        QCOMPARE(Row(no).value(u"BOperID"_qs).toString(), u"zj01"_qs);
    QCOMPARE(Row(kept).value(u"BOperID"_qs).toString(), u"gw01"_qs);
}

void TestCrmRecords::ownerChangeNeedsAnOwner()
{
    const int no = AddCustomer(u"戊"_qs, u"gw01"_qs);
    QString error;
    // An owner of only spaces counts as empty. It is refused with the message, and nothing
    // changes.
    QVERIFY(!TCustomerRecord::ChangeOwner(FDemo.Dm(), {no}, u"  "_qs, &error));
    QCOMPARE(error, u"所属人员不能为空！"_qs);
    QCOMPARE(Row(no).value(u"BOperID"_qs).toString(), u"gw01"_qs);
}

void TestCrmRecords::followUpsAddEditDelete()
{
    const int customer = AddCustomer(u"跟进客户"_qs, u"kf01"_qs);
    // Lists one customer's follow-up texts in the order SelectTraces returns them, or an empty
    // list when it fails.
    const auto traces = [this, customer] {
        QSqlQuery query(FDemo.Dm().Database());
        QStringList texts;
        if (TCustomerRecord::SelectTraces(customer, query)) {
            while (query.next())
                texts.append(query.value(u"tracecont"_qs).toString());
        }
        return texts;
    };
    // The three follow-ups are dated 3, 1 and 1 days ago. Of the two on the same day, the one
    // added later must come first.
    const int older = AddTrace(customer, u"首次电话"_qs, 3);
    AddTrace(customer, u"发送资料"_qs, 1);
    AddTrace(customer, u"同日回访"_qs, 1);
    // Newest first; of one day the later note first.
    QCOMPARE(traces(), (QStringList{u"同日回访"_qs, u"发送资料"_qs, u"首次电话"_qs}));

    // The TTrace fields run No, CustNo, Date, Text. Giving older's number makes the save update
    // that row, and the new date of today moves it to the top.
    TCustomerRecord::TTrace edited{older, customer, QDate::currentDate().startOfDay(),
                                   u"首次电话，已加微信"_qs};
    QString error;
    QVERIFY2(TCustomerRecord::SaveTrace(FDemo.Dm(), edited, &error), qPrintable(error));
    QCOMPARE(traces().first(), u"首次电话，已加微信"_qs);
    QCOMPARE(traces().size(), 3);

    QVERIFY(TCustomerRecord::DeleteTrace(FDemo.Dm(), older, &error));
    QCOMPARE(traces(), (QStringList{u"同日回访"_qs, u"发送资料"_qs}));

    // Saving with the number of a deleted follow-up fails and does not insert a new row.
    edited.Text = u"已删除的记录"_qs;
    QVERIFY(!TCustomerRecord::SaveTrace(FDemo.Dm(), edited, &error));
    QCOMPARE(traces().size(), 2);
}

void TestCrmRecords::followUpsNeedDateAndText_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");

    const QDateTime today = QDate::currentDate().startOfDay();
    // No date is an invalid QDateTime, blank text is whitespace only, and 501 characters is one
    // over the 500 limit.
    QTest::newRow("no date") << QDateTime() << u"内容"_qs << u"tracedate"_qs << u"跟进日期必须填写！"_qs;
    QTest::newRow("blank text") << today << u" \n "_qs << u"tracecont"_qs << u"跟进内容必须填写！"_qs;
    QTest::newRow("text too long") << today << QString(501, u'记') << u"tracecont"_qs
                                   << u"跟进内容不能超过500个字符！"_qs;
}

void TestCrmRecords::followUpsNeedDateAndText()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, text);
    QFETCH(QString, column);
    QFETCH(QString, message);

    // With no number the trace counts as new for kh02. CheckTrace finds the problem, and SaveTrace
    // refuses with the same message while t_custtrace keeps its count.
    const TCustomerRecord::TTrace trace{std::nullopt, FDemo.CustomerNo(u"kh02"_qs), date, text};
    const std::optional<TCustomerRecord::TProblem> problem = TCustomerRecord::CheckTrace(trace);
    QVERIFY(problem);
    QCOMPARE(problem->Column, column);
    QCOMPARE(problem->Message, message);
    const int before = Count(u"t_custtrace"_qs);
    QString error;
    QVERIFY(!TCustomerRecord::SaveTrace(FDemo.Dm(), trace, &error));
    QCOMPARE(error, message);
    QCOMPARE(Count(u"t_custtrace"_qs), before);
}

void TestCrmRecords::reportComposesNameAndMobile()
{
    // The customer has a person's name 王总 and a company. It is loaded again so that both mobile
    // numbers and MarketType 2 are stored through a save.
    const int company = AddCustomer(u"王总"_qs, u"gw01"_qs, u"青禾矿业"_qs);
    TCustomerRecord record = *TCustomerRecord::Load(FDemo.Dm(), company);
    record.SetValue(u"Mobile1"_qs, u"13911112222"_qs);
    record.SetValue(u"CorpMobile1"_qs, u"13833334444"_qs);
    record.SetValue(u"MarketType"_qs, 2);
    QVERIFY(record.Save(FDemo.Dm()));
    const int companyTrace = AddTrace(company, u"拜访企业"_qs, 0);
    // The demo company has neither a person's name nor a mobile number.
    const int demoCompanyTrace = AddTrace(FDemo.CustomerNo(u"kh03"_qs), u"套保方案"_qs, 0);

    QSqlQuery query(FDemo.Dm().Database());
    QString error;
    // The admin context with empty owner and department filters reads every follow-up. The rows
    // are keyed by trace No so that specific traces can be picked out.
    QVERIFY2(TCustomerRecord::SelectTraceReport(FDemo.Dm(),
                                                TCrmDemoDatabase::Context(u"admin"_qs, 99, QString()),
                                                QString(), QString(), query, &error),
             qPrintable(error));
    QHash<int, QSqlRecord> rows;
    while (query.next())
        rows.insert(query.value(u"No"_qs).toInt(), query.record());

    QVERIFY(rows.contains(companyTrace));
    const QSqlRecord row = rows.value(companyTrace);
    // For a company, the person's name and Corp are joined around "【企业名称】：", giving 王总【企业名称】：青禾矿业.
    // The two mobiles are joined the same way around "【企业联系人手机】：".
    QCOMPARE(row.value(u"custname"_qs).toString(), u"王总【企业名称】：青禾矿业"_qs);
    QCOMPARE(row.value(u"mobile1"_qs).toString(), u"13911112222【企业联系人手机】：13833334444"_qs);
    QCOMPARE(row.value(u"opername"_qs).toString(), u"顾问王芳"_qs);
    QCOMPARE(row.value(u"markettype"_qs).toInt(), 2);
    QCOMPARE(row.value(u"tracecont"_qs).toString(), u"拜访企业"_qs);

    // With no person's name and no mobile, the labels still appear with nothing before them, and
    // for the mobile nothing after.
    QCOMPARE(rows.value(demoCompanyTrace).value(u"custname"_qs).toString(),
             u"【企业名称】：远帆贸易有限公司"_qs);
    QCOMPARE(rows.value(demoCompanyTrace).value(u"mobile1"_qs).toString(), u"【企业联系人手机】："_qs);

    // An individual keeps the plain columns.
    bool individualSeen = false;
    // Looks for kh01's follow-ups, which keep the plain name and mobile columns.
    for (const QSqlRecord& other : std::as_const(rows)) {
        if (other.value(u"CustNo"_qs).toInt() == FDemo.CustomerNo(u"kh01"_qs)) {
            QCOMPARE(other.value(u"custname"_qs).toString(), u"张伟"_qs);
            QCOMPARE(other.value(u"mobile1"_qs).toString(), u"13900000011"_qs);
            individualSeen = true;
        }
    }
    QVERIFY(individualSeen);
}

void TestCrmRecords::reportShowsWhatTheUserMaySee_data()
{
    QTest::addColumn<QString>("operId");
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("deptId");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QStringList>("expected");

    // The customers of accounts kh01 to kh05; kh01..kh03 belong to adviser
    // gw01 and kh05 to kf01, both in 0001; kh04 has no owner.
    const QStringList all{u"kh01"_qs, u"kh02"_qs, u"kh03"_qs, u"kh05"_qs};
    // The context arguments come first, then the owner and department filters, then the sorted
    // accounts expected. kh04 is never expected.
    QTest::newRow("administrator") << u"admin"_qs << 99 << QString() << QString() << QString() << all;
    QTest::newRow("administrator, one owner")
        << u"admin"_qs << 99 << QString() << u"kf01"_qs << QString() << QStringList{u"kh05"_qs};
    QTest::newRow("administrator, other department")
        << u"admin"_qs << 99 << QString() << QString() << u"0002"_qs << QStringList();
    QTest::newRow("staff of the department")
        << u"kf01"_qs << 3 << u"0001"_qs << QString() << QString() << all;
    QTest::newRow("staff of another department")
        << u"kf02"_qs << 3 << u"0002"_qs << QString() << QString() << QStringList();
    QTest::newRow("adviser") << u"gw01"_qs << 4 << u"0001"_qs << QString() << QString()
                             << QStringList{u"kh01"_qs, u"kh02"_qs, u"kh03"_qs};
    QTest::newRow("adviser in a wrong department")
        << u"gw01"_qs << 4 << u"0002"_qs << QString() << QString() << QStringList();
    QTest::newRow("expert owning none")
        << u"zj01"_qs << 2 << u"0001"_qs << QString() << QString() << QStringList();
}

void TestCrmRecords::reportShowsWhatTheUserMaySee()
{
    QFETCH(QString, operId);
    QFETCH(int, userType);
    QFETCH(QString, deptId);
    QFETCH(QString, owner);
    QFETCH(QString, department);
    QFETCH(QStringList, expected);

    // Each of the five demo customers gets a follow-up two days old if it has none. A missing
    // account then reflects the filter, not a lack of rows.
    QHash<int, QString> demoCustomers;
    for (const QString& account : {u"kh01"_qs, u"kh02"_qs, u"kh03"_qs, u"kh04"_qs, u"kh05"_qs}) {
        const int no = FDemo.CustomerNo(account);
        demoCustomers.insert(no, account);
        QSqlQuery count(FDemo.Db());
        count.prepare(u"SELECT COUNT(*) FROM t_custtrace WHERE CustNo = ?"_qs);
        count.addBindValue(no);
        if (count.exec() && count.next() && count.value(0).toInt() == 0)
            AddTrace(no, u"回访"_qs, 2);
    }

    QSqlQuery query(FDemo.Dm().Database());
    QString error;
    QVERIFY2(TCustomerRecord::SelectTraceReport(FDemo.Dm(),
                                                TCrmDemoDatabase::Context(operId, userType, deptId), owner,
                                                department, query, &error),
             qPrintable(error));
    // Customers added by earlier slots are ignored. A set and a sort make the comparison ignore
    // order and repeated follow-ups.
    QSet<QString> seen;
    while (query.next()) {
        const int no = query.value(u"CustNo"_qs).toInt();
        if (demoCustomers.contains(no))
            seen.insert(demoCustomers.value(no));
    }
    QStringList accounts = seen.values();
    accounts.sort();
    QCOMPARE(accounts, expected);
}

QTEST_MAIN(TestCrmRecords)
#include "tst_crm_records.moc"
