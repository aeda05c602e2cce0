/*
 * Checks the stored-password round trip. Hash turns a clear password into a dollar-separated text
 * of scheme, iteration count, salt and digest. Verify accepts a value only when it is well formed
 * and matches the password. Table cases hash at a reduced count, while the form check and the
 * timing use DefaultIterations. Malformed values are made by editing one part of a real hash, so
 * each row differs from a valid value in one field only.
 */
#include "TPasswordHash.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Table cases run at a low count to stay fast; the default count is exercised separately.
constexpr int FewIterations = 1000;
} // namespace

class TestPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void verify_data();
    void verify();
    void storedFormHoldsNoClearText();
    void samePasswordHashesDiffer();
    void malformedStoredValues_data();
    void malformedStoredValues();
    void defaultIterationsTime();
};

void TestPasswordHash::verify_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("right") << u"k3str0van"_s << u"k3str0van"_s << true;
    QTest::newRow("wrong") << u"k3str0van"_s << u"k3str0vaN"_s << false;
    QTest::newRow("prefix only") << u"k3str0van"_s << u"k3str0va"_s << false;
    // A trailing blank is part of the password, so the attempt is compared untrimmed.
    QTest::newRow("trailing blank counts") << u"k3str0van"_s << u"k3str0van "_s << false;
    // A null attempt must fail against a real hash, not match as an empty string.
    QTest::newRow("empty attempt") << u"k3str0van"_s << QString() << false;
    // The quote, double quote and comment marker show the password is hashed as plain text, with
    // nothing escaped or cut.
    QTest::newRow("chinese right") << u"远帆密码'\"; --"_s << u"远帆密码'\"; --"_s << true;
    QTest::newRow("chinese wrong") << u"远帆密码"_s << u"远帆密吗"_s << false;
}

void TestPasswordHash::verify()
{
    QFETCH(QString, password);
    QFETCH(QString, attempt);
    QFETCH(bool, accepted);
    QCOMPARE(TPasswordHash::Verify(attempt, TPasswordHash::Hash(password, FewIterations)), accepted);
}

void TestPasswordHash::storedFormHoldsNoClearText()
{
    const QString password = u"VerySecret123"_s;
    const QString stored = TPasswordHash::Hash(password);
    // The salt field is 22 base64 characters plus "==". That makes 24 characters, which decode to
    // 16 bytes. The digest is 43 characters plus "=", 44 characters decoding to 32 bytes, the
    // SHA-256 output size.
    static const QRegularExpression form(
        u"^pbkdf2-sha256\\$%1\\$[A-Za-z0-9+/]{22}==\\$[A-Za-z0-9+/]{43}=$"_s.arg(
            TPasswordHash::DefaultIterations));
    QVERIFY2(form.match(stored).hasMatch(), qPrintable(stored));
    QVERIFY(!stored.contains(password, Qt::CaseInsensitive));
    // Also rules out a stored value that is just the password's UTF-8 in base64.
    QVERIFY(!stored.contains(QString::fromLatin1(password.toUtf8().toBase64())));
    QVERIFY(TPasswordHash::Verify(password, stored));
}

void TestPasswordHash::samePasswordHashesDiffer()
{
    const QString first = TPasswordHash::Hash(u"same"_s, FewIterations);
    const QString second = TPasswordHash::Hash(u"same"_s, FewIterations);
    QVERIFY(first != second);
    QVERIFY(first.section(u'$', 2, 2) != second.section(u'$', 2, 2)); // the salts
    QVERIFY(TPasswordHash::Verify(u"same"_s, first));
    QVERIFY(TPasswordHash::Verify(u"same"_s, second));
}

void TestPasswordHash::malformedStoredValues_data()
{
    QTest::addColumn<QString>("stored");

    // A valid hash splits into four parts: scheme, iterations, salt, digest. The next line proves
    // this baseline verifies, so any failure below comes from the single edited part.
    const QString good = TPasswordHash::Hash(u"pw"_s, FewIterations);
    const QStringList parts = good.split(u'$');
    QVERIFY(TPasswordHash::Verify(u"pw"_s, good));
    // Copies the parts, replaces the one at index, and rejoins with '$', keeping the other three
    // fields valid.
    const auto with = [&parts](int index, const QString& value) {
        QStringList changed = parts;
        changed[index] = value;
        return changed.join(u'$');
    };

    QTest::newRow("empty") << QString();
    QTest::newRow("clear text left from an old system") << u"pw"_s;
    // Keeps scheme, iterations and salt and drops the digest, leaving three parts.
    QTest::newRow("part missing") << QStringList(parts.mid(0, 3)).join(u'$');
    QTest::newRow("extra part") << good + u"$x"_s;
    QTest::newRow("other scheme") << with(0, u"pbkdf2-sha1"_s);
    QTest::newRow("zero iterations") << with(1, u"0"_s);
    QTest::newRow("negative iterations") << with(1, u"-1000"_s);
    QTest::newRow("iterations not a number") << with(1, u"1e3"_s);
    QTest::newRow("padded iterations") << with(1, u" 1000"_s);
    QTest::newRow("absurd iterations") << with(1, u"2000000000"_s);
    QTest::newRow("salt not base64") << with(2, u"!!!!"_s);
    QTest::newRow("empty salt") << with(2, QString());
    QTest::newRow("hash not base64") << with(3, u"####"_s);
    // Sixteen bytes give valid base64 of 24 characters, but that is half the 32 bytes a digest
    // needs.
    QTest::newRow("hash too short") << with(3, QString::fromLatin1(QByteArray(16, 'x').toBase64()));
}

void TestPasswordHash::malformedStoredValues()
{
    QFETCH(QString, stored);
    QVERIFY(!TPasswordHash::Verify(u"pw"_s, stored));
}

void TestPasswordHash::defaultIterationsTime()
{
    // Printed, not asserted: the test machine's load would make a time limit flaky.
    QList<qint64> times;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString stored = TPasswordHash::Hash(u"login password"_s);
        times.append(timer.nsecsElapsed());
        QVERIFY(!stored.isEmpty());
    }
    // After sorting, index 1 of the three timings is the median. nsecsElapsed divided by 1e6 gives
    // milliseconds.
    std::sort(times.begin(), times.end());
    qInfo("one Hash at %d iterations: %.1f ms (median of 3)", TPasswordHash::DefaultIterations,
          static_cast<double>(times.at(1)) / 1e6);
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_db_password.moc"
