// The connection settings an administrator writes: every form in which libpq (or an ODBC driver)
// would read a password, a malformed word or one of host.ini's own keys is refused, by the program at
// its start and by ordovant-db, and no refusal repeats the option's text.

#include "host/hosterror.h"
#include "host/standalone/config/connectionoptions.h"
#include "host/standalone/config/hostconfig.h"
#include "host/standalone/platform/odbcdrivermanager.h"
#include "support/branchfixture.h"
#include "support/hostfiles.h"
#include "support/programrun.h"
#include "support/standalonehosthome.h"

#include <QDateTime>
#include <QDirIterator>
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

QString refusalOf(HostConfig &config)
{
    try {
        config.validate();
    } catch (const HostError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Files in `directory` (and below it with `flags`) changed since `since` that hold `secret`.
QStringList filesHolding(const QString &directory, const QByteArray &secret, const QDateTime &since,
                         QDirIterator::IteratorFlags flags = QDirIterator::Subdirectories)
{
    QStringList found;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks, flags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().lastModified() < since)
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            found << path;
    }
    return found;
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
    void secretOutsideTheOptions_data();
    void secretOutsideTheOptions();
    void driverWritesNoPassword_data();
    void driverWritesNoPassword();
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
    QTest::newRow("quoted value with blanks")
        << "application_name='Kasse 7' sslmode=require" << Problem::None;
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

    // Only the keywords on libpq's list, as libpq spells them.
    QTest::newRow("server settings") << "options=-csearch_path=fremd" << Problem::NotAllowed;
    QTest::newRow("replication") << "sslmode=require replication=database" << Problem::NotAllowed;
    QTest::newRow("keyword in upper case") << "SSLMODE=disable" << Problem::NotAllowed;
    QTest::newRow("unknown keyword") << "sslmode=require;trace_file=/tmp/x" << Problem::NotAllowed;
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
    const QString refusal = refusalOf(config);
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
        tool.start(ProgramRun::databaseTool(),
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
    QTest::addColumn<Problem>("problem");

    // %1: a driver the driver manager has registered; %P and %M: psqlODBC and MariaDB's driver by the
    // names they are registered under, %p the first in lower case.
    QTest::newRow("data source name") << "filiale" << QString() << Problem::None;
    QTest::newRow("connection string")
        << "DRIVER={%1};SERVER=zentrale;DATABASE=filiale;UID=k7" << QString() << Problem::None;
    QTest::newRow("password in a brace value is no key")
        << "DRIVER={%1};SERVER=zentrale;Description={x;PWD=y}" << QString() << Problem::None;
    QTest::newRow("PWD in the name") << "DSN=filiale;PWD=Geheim123" << QString() << Problem::Password;
    QTest::newRow("pwd, any case, blanks")
        << "DSN=filiale; pwd = Geheim123 ;" << QString() << Problem::Password;
    QTest::newRow("Password in the name")
        << "DSN=filiale;Password={Geheim;123}" << QString() << Problem::Password;
    QTest::newRow("PWD in braces with }}")
        << "DSN=filiale;PWD={a}}b};UID=k7" << QString() << Problem::Password;
    QTest::newRow("PWD in the options") << "filiale"
                                        << "SQL_ATTR_LOGIN_TIMEOUT=5;PWD=Geheim123" << Problem::Password;
    QTest::newRow("PASSWORD in the options") << "filiale"
                                             << "PASSWORD=Geheim123" << Problem::Password;
    QTest::newRow("password among libpq's options")
        << "DSN=filiale;pqopt={sslmode=require password=Geheim123}" << QString() << Problem::Password;

    // Switches that have a driver write the connection, password included, into a file.
    QTest::newRow("psqlODBC Debug") << "DSN=filiale;Debug=1" << QString() << Problem::Tracing;
    QTest::newRow("psqlODBC CommLog, short name") << "filiale"
                                                  << "B3=1" << Problem::Tracing;
    QTest::newRow("driver manager trace")
        << "DSN=filiale;TraceFile=/tmp/sql.log;Trace=Yes" << QString() << Problem::Tracing;
    QTest::newRow("MariaDB TRACE") << "filiale"
                                   << "TRACE=1" << Problem::Tracing;
    QTest::newRow("MariaDB debug flag") << "DRIVER={%M};OPTION=67108868" << QString() << Problem::Tracing;
    QTest::newRow("MariaDB other flags") << "DRIVER={%M};SERVER=x;OPTION=2" << QString() << Problem::None;
    QTest::newRow("MariaDB debug flag, leading digits") << "DRIVER={%M};SERVER=x"
                                                        << "OPTION=4x" << Problem::Tracing;
    QTest::newRow("MariaDB debug flag, a fraction")
        << "DRIVER={%M};OPTION=4.0" << QString() << Problem::Tracing;
    QTest::newRow("MariaDB debug flag, OPTIONS") << "DRIVER={%M};OPTIONS=4x" << QString() << Problem::Tracing;
    QTest::newRow("psqlODBC packed flags")
        << "DRIVER={%P};SERVER=x;cx=10000c00" << QString() << Problem::Tracing;
    QTest::newRow("psqlODBC packed flags, options") << "DRIVER={%P};SERVER=x"
                                                    << "CX=10000400" << Problem::Tracing;
    QTest::newRow("psqlODBC Debug, short name") << "DSN=filiale;b2=1" << QString() << Problem::Tracing;

    // Each driver takes the keys on its list, in any letter case and spacing; the rest by name.
    QTest::newRow("psqlODBC's keys")
        << "DRIVER={%P};Servername=zentrale;Port=5432;Database=filiale;Username=k7;SSLmode=verify-full;"
           "pqopt={sslrootcert=/etc/ssl/ca.pem target_session_attrs=read-write}"
        << QString() << Problem::None;
    QTest::newRow("MariaDB's keys")
        << "DRIVER={%M}; server = zentrale ;PORT=3306;DB=filiale;USER=k7;SSLCA=/etc/ssl/ca.pem;SSLVERIFY=1"
        << "READ_TIMEOUT=5" << Problem::None;
    QTest::newRow("registered name in another case") << "DRIVER={%p};SERVER=x" << QString() << Problem::None;
    QTest::newRow("psqlODBC ConnSettings")
        << "DRIVER={%P};ConnSettings={SET role x}" << QString() << Problem::NotAllowed;
    QTest::newRow("psqlODBC pqopt off libpq's list")
        << "DRIVER={%P};pqopt={options=-csearch_path=x}" << QString() << Problem::NotAllowed;
    QTest::newRow("MariaDB INITSTMT")
        << "DRIVER={%M};INITSTMT={DROP TABLE beleg}" << QString() << Problem::NotAllowed;
    QTest::newRow("MariaDB USE_MYCNF") << "DRIVER={%M};SERVER=x"
                                       << "USE_MYCNF=1" << Problem::NotAllowed;
    QTest::newRow("MariaDB key of psqlODBC")
        << "DRIVER={%M};SSLmode=disable" << QString() << Problem::NotAllowed;
    QTest::newRow("MariaDB TLS key password")
        << "DRIVER={%M};TLSKEYPWD=Geheim123" << QString() << Problem::Password;
    QTest::newRow("a word without =") << "DRIVER={%P};SERVER=x"
                                      << "Geheim123" << Problem::NotAllowed;
    QTest::newRow("a key twice") << "DRIVER={%P};SERVER=a;server=b" << QString() << Problem::Repeated;

    // Code that host.ini would choose.
    QTest::newRow("driver by path") << "DRIVER=/tmp/x/evil.so;SERVER=x" << QString() << Problem::Code;
    QTest::newRow("driver not registered") << "DRIVER={Kein Treiber};SERVER=x" << QString() << Problem::Code;
    QTest::newRow("file data source") << "FILEDSN=/tmp/x/filiale.dsn" << QString() << Problem::Code;
    QTest::newRow(".dsn in the name") << "filiale.DSN" << QString() << Problem::Code;
    QTest::newRow("MariaDB plugin folder") << "filiale"
                                           << "PLUGIN_DIR=/tmp/x" << Problem::Code;
}

void TestServerOptions::odbcConnectionText()
{
    QFETCH(QString, name);
    QFETCH(QString, options);
    QFETCH(Problem, problem);

    const OdbcInstallation installation = odbcInstallation().value_or(OdbcInstallation());
    const auto registered = [&](ConnectionOptions::OdbcDriver driver) {
        for (auto it = installation.driverLibraries.cbegin(); it != installation.driverLibraries.cend();
             ++it) {
            if (driver == ConnectionOptions::OdbcDriver::Other ||
                ConnectionOptions::odbcDriverOf(it.key(), it.value()) == driver)
                return it.key();
        }
        return QString();
    };
    for (const auto &[mark, driver] :
         {std::pair(QStringLiteral("%1"), ConnectionOptions::OdbcDriver::Other),
          std::pair(QStringLiteral("%P"), ConnectionOptions::OdbcDriver::PsqlOdbc),
          std::pair(QStringLiteral("%p"), ConnectionOptions::OdbcDriver::PsqlOdbc),
          std::pair(QStringLiteral("%M"), ConnectionOptions::OdbcDriver::MariaDb)}) {
        if (!name.contains(mark))
            continue;
        const QString driverName = registered(driver);
        if (driverName.isEmpty())
            QSKIP("the driver manager has not registered the row's driver here");
        name.replace(mark, mark == QLatin1String("%p") ? driverName.toLower() : driverName);
    }
    QCOMPARE(ConnectionOptions::odbc(name, options, installation).problem, problem);

    QTemporaryDir dir;
    HostConfig config(hostIniWithOptions(dir, QStringLiteral("QODBC"), name, options));
    const QString refusal = refusalOf(config);
    QCOMPARE(refusal.isEmpty(), problem == Problem::None);
    QVERIFY2(!refusal.contains(Secret) && !refusal.contains(QLatin1String("evil")), qPrintable(refusal));
}

// Host, Port, Name and Benutzer go to libpq or the driver as they are, and their messages quote them.
void TestServerOptions::secretOutsideTheOptions_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::newRow("Host") << QByteArray("Treiber=QPSQL\nHost=localhost password=Geheim123\n");
    QTest::newRow("Port") << QByteArray("Treiber=QPSQL\nPort=5432 password=Geheim123\n");
    QTest::newRow("Name") << QByteArray("Treiber=QPSQL\nName=zentrale password=Geheim123\n");
    QTest::newRow("Name as a URI") << QByteArray(
        "Treiber=QPSQL\nName=postgresql://k7:Geheim123@zentrale/filiale\n");
    QTest::newRow("Benutzer") << QByteArray("Treiber=QPSQL\nBenutzer=k7 PASSWORD = Geheim123\n");
    QTest::newRow("Zeitlimit") << QByteArray("Treiber=QPSQL\nZeitlimit=5 password=Geheim123\n");
    QTest::newRow("Host with user and password") << QByteArray("Treiber=QPSQL\nHost=k7:Geheim123@zentrale\n");
    QTest::newRow("Benutzer with a password")
        << QByteArray("Treiber=QODBC\nName=filiale\nBenutzer=k7:Geheim123\n");
    QTest::newRow("ODBC data source name") << QByteArray("Treiber=QODBC\nName=zentrale pwd=Geheim123\n");
    QTest::newRow("ODBC Benutzer") << QByteArray(
        "Treiber=QODBC\nName=filiale\nBenutzer=\"k7;PWD=Geheim123\"\n");
}

void TestServerOptions::secretOutsideTheOptions()
{
    QFETCH(QByteArray, section);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("host.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[Datenbank]\n" + section) > 0);
    file.close();
    HostConfig config(file.fileName());
    const QString refusal = refusalOf(config);
    QVERIFY2(!refusal.isEmpty(), "taken");
    QVERIFY2(!refusal.contains(Secret), qPrintable(refusal));
}

// The real drivers on a throw-away server: a trace switch in host.ini is refused before the driver
// sees it, and no file the driver could write (the temporary folder, the working directory, the home
// directory) holds the data source's password afterwards.
void TestServerOptions::driverWritesNoPassword_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QByteArray>("password");
    const QByteArray postgres = qgetenv("PGPASSWORD");
    const QByteArray mariaDb = qgetenv("ORDOVANT_TEST_MARIADB_PASSWORD");
    QTest::newRow("psqlODBC Debug and CommLog") << "QODBC-PostgreSQL"
                                                << "Debug=1;CommLog=1" << postgres;
    QTest::newRow("psqlODBC short names") << "QODBC-PostgreSQL"
                                          << "B2=1;B3=1" << postgres;
    QTest::newRow("MariaDB TRACE") << "QODBC-MariaDB"
                                   << "TRACE=1" << mariaDb;
    // No switch in host.ini: the data source's own entry switches the driver's logs on.
    QTest::newRow("psqlODBC logs on in the data source") << "QODBC-PostgreSQL" << QString() << postgres;
}

void TestServerOptions::driverWritesNoPassword()
{
    QFETCH(QString, route);
    QFETCH(QString, switches);
    QFETCH(QByteArray, password);
    if (const QString reason = BranchFixture::unavailable(route); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    StandaloneHostHome dir;
    BranchFixture branch(route, dir.path());
    QVERIFY2(branch.create({}), qPrintable(branch.error()));
    QByteArray ini = "[Terminal]\nID=07\n[Warenabgabe]\n17=42\n" + branch.hostIniSection();
    // Qt hands a name with SERVER= to the driver manager as a connection string; the data source
    // brings the driver and the password.
    const QString server = branch.isMariaDb() ? QStringLiteral("localhost") : qEnvironmentVariable("PGHOST");
    ini.replace(
        "Name=" + branch.databaseName().toUtf8(),
        QStringLiteral("Name=\"DSN=%1;SERVER=%2;%3\"").arg(branch.databaseName(), server, switches).toUtf8());
    const HostSetup setup{
        .hostIni = ini,
        .entries = {HostSetup::Entry::folder("home/benutzer"), HostSetup::Entry::folder("arbeit")},
        .home = "home"};
    PREPARE_HOME(dir, setup);

    const QDateTime start = QDateTime::currentDateTime();
    if (switches.isEmpty()) {
        QFile source(branch.odbcIni());
        QVERIFY(source.open(QIODevice::Append));
        source.write("\nDebug=1\nCommLog=1\n");
        source.close();
    }
    ProgramRun ordovant(dir);
    ordovant.setVariable(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home/benutzer")));
    ordovant.setVariable(QStringLiteral("ODBCINI"), branch.odbcIni());
    ordovant.setWorkingDirectory(dir.filePath(QStringLiteral("arbeit")));
    QVERIFY(ordovant.start());
    QVERIFY(ordovant.finish());
    QCOMPARE(ordovant.process().exitCode(), 0);

    const QStringList log = dir.logLines();
    QVERIFY2(HostFiles::hasReport(log, QStringLiteral("07"), QStringLiteral("TQVXProgramm.ShowException"),
                                  QStringLiteral("Protokollschalter")) != switches.isEmpty(),
             qPrintable(log.join(u'\n')));
    QStringList leaks = filesHolding(dir.path(), password, start);
    for (const QString &temporary : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        leaks += filesHolding(temporary, password, start, QDirIterator::NoIteratorFlags);
        // The driver's own logs, password or not: one file per start that nothing removes.
        for (const QFileInfo &driverLog : QDir(temporary).entryInfoList(
                 {QStringLiteral("psqlodbc_*"), QStringLiteral("mylog_*")}, QDir::Files)) {
            if (driverLog.lastModified() >= start)
                leaks << driverLog.filePath();
        }
    }
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u' ')));
}

void TestServerOptions::driverMessageRepeatsNoOption_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing = after a URI")
        << "missing \"=\" after \"postgresql://ordovant:Geheim123@localhost/filiale\" in connection info "
           "string"
        << "postgresql://ordovant:Geheim123@localhost/filiale"
        << "missing \"=\" after \"…\" in connection info string";
    QTest::newRow("invalid value") << "invalid sslmode value: \"Geheim123\""
                                   << "sslmode=Geheim123"
                                   << "invalid sslmode value: \"…\"";
    QTest::newRow("host.ini's server stays") << "could not translate host name \"zentrale1\" to address"
                                             << "sslmode=require"
                                             << "could not translate host name \"zentrale1\" to address";
    QTest::newRow("no options") << "invalid sslmode value: \"x\"" << QString()
                                << "invalid sslmode value: \"x\"";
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
