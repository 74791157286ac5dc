// The connection settings an administrator writes: every form in which libpq (or an ODBC driver)
// would read a password, a malformed word or one of host.ini's own keys is refused, by the program at
// its start and by ordovant-db, and no refusal repeats the option's text.

#include "host/hosterror.h"
#include "host/standalone/config/connectionoptions.h"
#include "host/standalone/config/hostconfig.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Problem = ConnectionOptions::Problem;

const QString Secret = QStringLiteral("Geheim123");

QString hostIniWithOptions(const QTemporaryDir &dir, const QString &driver, const QString &name,
                           const QString &options)
{
    const QString path = dir.filePath(QStringLiteral("host.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // A value in double quotes keeps its ";" and its blanks.
    file.write(QStringLiteral("[Datenbank]\nTreiber=%1\nName=\"%2\"\nOptionen=\"%3\"\n")
                   .arg(driver, name, options)
                   .toUtf8());
    return path;
}

} // namespace

Q_DECLARE_METATYPE(ConnectionOptions::Problem)

class TestServerOptions : public QObject
{
    Q_OBJECT

private slots:
    void libpqOptions_data();
    void libpqOptions();
    void odbcConnectionText_data();
    void odbcConnectionText();
    void driverMessageRepeatsNoOption_data();
    void driverMessageRepeatsNoOption();
};

void TestServerOptions::libpqOptions_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<Problem>("problem");

    // Allowed: what the README shows, a password file, a service file, quoted values with blanks.
    QTest::newRow("empty") << QString() << Problem::None;
    QTest::newRow("Qt's form") << "sslmode=verify-full;application_name=ordovant" << Problem::None;
    QTest::newRow("libpq's form") << "sslmode=disable application_name=ordovant" << Problem::None;
    QTest::newRow("blanks around =") << "sslmode = disable ;  target_session_attrs =read-write"
                                     << Problem::None;
    QTest::newRow("passfile") << "passfile=/etc/ordovant/pgpass" << Problem::None;
    QTest::newRow("service") << "service=filiale" << Problem::None;
    QTest::newRow("quoted value with blanks") << "application_name='Kasse 7' sslmode=require" << Problem::None;
    QTest::newRow("quoted value with escaped quote") << "application_name='it\\'s'" << Problem::None;
    QTest::newRow("standby") << "target_session_attrs=read-write" << Problem::None;

    // A password in every form libpq reads it.
    QTest::newRow("password, Qt's form") << "sslmode=disable;password=Geheim123" << Problem::Password;
    QTest::newRow("password, libpq's form") << "sslmode=disable password=Geheim123" << Problem::Password;
    QTest::newRow("password, blanks around =") << "password = Geheim123" << Problem::Password;
    QTest::newRow("password, tab before =") << "sslmode=disable\tpassword\t=Geheim123" << Problem::Password;
    QTest::newRow("password, quoted") << "password='Geheim 123' sslmode=disable" << Problem::Password;
    QTest::newRow("password, quoted with ;") << "password='Geheim;123'" << Problem::Password;
    QTest::newRow("password, any case") << "PassWord=Geheim123" << Problem::Password;
    QTest::newRow("password, empty") << "password=" << Problem::Password;
    QTest::newRow("password, last of many") << "a=1;b='x y';c=2 password=Geheim123" << Problem::Password;
    QTest::newRow("key passphrase") << "sslpassword=Geheim123" << Problem::Password;

    // Words libpq would quote back in its message.
    QTest::newRow("connection URI") << "postgresql://ordovant:Geheim123@localhost/filiale"
                                    << Problem::NotKeyValue;
    QTest::newRow("short URI") << "postgres://localhost" << Problem::NotKeyValue;
    QTest::newRow("word without =") << "sslmode=disable Geheim123" << Problem::NotKeyValue;
    QTest::newRow("key with a blank inside") << "pass word=Geheim123" << Problem::NotKeyValue;
    QTest::newRow("no key") << "=Geheim123" << Problem::NotKeyValue;
    QTest::newRow("unterminated quote") << "application_name='Geheim123" << Problem::UnterminatedQuote;
    QTest::newRow("quote cut by ;") << "password='Geheim;" << Problem::UnterminatedQuote;

    // What host.ini's own keys set; libpq takes the last value, so the option would win.
    QTest::newRow("host") << "host=anderer" << Problem::SetByHostIni;
    QTest::newRow("hostaddr") << "hostaddr=10.0.0.9" << Problem::SetByHostIni;
    QTest::newRow("port") << "sslmode=disable port=5433" << Problem::SetByHostIni;
    QTest::newRow("dbname") << "dbname=postgres" << Problem::SetByHostIni;
    QTest::newRow("user, any case") << "USER=postgres" << Problem::SetByHostIni;
    QTest::newRow("connect_timeout") << "connect_timeout=20" << Problem::SetByHostIni;
    QTest::newRow("connect_timeout of no time") << "connect_timeout = 0" << Problem::SetByHostIni;
}

void TestServerOptions::libpqOptions()
{
    QFETCH(QString, options);
    QFETCH(Problem, problem);

    QCOMPARE(ConnectionOptions::libpq(options).problem, problem);

    // The program at its start.
    QTemporaryDir dir;
    const QString ini = hostIniWithOptions(dir, QStringLiteral("QPSQL"), QStringLiteral("filiale"), options);
    QVERIFY(!ini.isEmpty());
    HostConfig config(ini);
    QCOMPARE(config.database().options, options.trimmed());
    QString refusal;
    try {
        config.validate();
    } catch (const HostError &e) {
        refusal = QString::fromUtf8(e.what());
    }
    QCOMPARE(refusal.isEmpty(), problem == Problem::None);
    QVERIFY2(!refusal.contains(Secret), qPrintable(refusal));

    // ordovant-db, from its command line and from the same host.ini: a wrong command line exits 2, a
    // host.ini it cannot use 1.
    for (const QStringList &source : {QStringList{QStringLiteral("--driver"), QStringLiteral("QPSQL"),
                                                  QStringLiteral("--options"), options},
                                      QStringList{QStringLiteral("--host-ini"), ini}}) {
        if (problem == Problem::None)
            break; // a run would connect
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(ORDOVANT_DB_TOOL),
                   QStringList{QStringLiteral("copy-settings"), dir.filePath(QStringLiteral("x.ini"))} +
                       source);
        QVERIFY(tool.waitForFinished(10000));
        const QString output = QString::fromLocal8Bit(tool.readAll());
        QCOMPARE(tool.exitCode(), source.first() == QLatin1String("--driver") ? 2 : 1);
        QVERIFY2(output.contains(QLatin1String("options")), qPrintable(output));
        QVERIFY2(!output.contains(Secret), qPrintable(output));
    }
}

void TestServerOptions::odbcConnectionText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("refused");

    QTest::newRow("data source name") << "filiale" << QString() << false;
    QTest::newRow("connection string") << "DRIVER={PostgreSQL Unicode};SERVER=zentrale;DATABASE=filiale;UID=k7"
                                       << QString() << false;
    QTest::newRow("password in a brace value is no key") << "DRIVER={x;PWD=y};SERVER=zentrale" << QString()
                                                         << false;
    QTest::newRow("PWD in the name") << "DSN=filiale;PWD=Geheim123" << QString() << true;
    QTest::newRow("pwd, any case, blanks") << "DSN=filiale; pwd = Geheim123 ;" << QString() << true;
    QTest::newRow("Password in the name") << "DSN=filiale;Password={Geheim;123}" << QString() << true;
    QTest::newRow("PWD in braces with }}") << "DSN=filiale;PWD={a}}b};UID=k7" << QString() << true;
    QTest::newRow("PWD in the options") << "filiale" << "SQL_ATTR_LOGIN_TIMEOUT=5;PWD=Geheim123" << true;
    QTest::newRow("PASSWORD in the options") << "filiale" << "PASSWORD=Geheim123" << true;
}

void TestServerOptions::odbcConnectionText()
{
    QFETCH(QString, name);
    QFETCH(QString, options);
    QFETCH(bool, refused);

    const bool found = ConnectionOptions::odbc(name).problem == Problem::Password ||
                       ConnectionOptions::odbc(options).problem == Problem::Password;
    QCOMPARE(found, refused);

    QTemporaryDir dir;
    HostConfig config(hostIniWithOptions(dir, QStringLiteral("QODBC"), name, options));
    QString refusal;
    try {
        config.validate();
    } catch (const HostError &e) {
        refusal = QString::fromUtf8(e.what());
    }
    // Until the ODBC driver is a choice of host.ini, the driver itself is refused first.
    if (refused)
        QVERIFY2(!refusal.isEmpty(), "a password in the ODBC connection text passed");
    QVERIFY2(!refusal.contains(Secret), qPrintable(refusal));
}

void TestServerOptions::driverMessageRepeatsNoOption_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing = after a URI")
        << "missing \"=\" after \"postgresql://ordovant:Geheim123@localhost/filiale\" in connection info string"
        << "postgresql://ordovant:Geheim123@localhost/filiale"
        << "missing \"=\" after \"…\" in connection info string";
    QTest::newRow("invalid value") << "invalid sslmode value: \"Geheim123\""
                                   << "sslmode=Geheim123" << "invalid sslmode value: \"…\"";
    QTest::newRow("host.ini's server stays") << "could not translate host name \"zentrale1\" to address"
                                             << "sslmode=require"
                                             << "could not translate host name \"zentrale1\" to address";
    QTest::newRow("no options") << "invalid sslmode value: \"x\"" << QString() << "invalid sslmode value: \"x\"";
}

void TestServerOptions::driverMessageRepeatsNoOption()
{
    QFETCH(QString, message);
    QFETCH(QString, options);
    QFETCH(QString, expected);
    QCOMPARE(ConnectionOptions::sanitized(message, options), expected);
}

QTEST_GUILESS_MAIN(TestServerOptions)

#include "tst_serveroptions.moc"
