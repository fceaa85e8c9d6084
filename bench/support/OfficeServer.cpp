#include "support/OfficeServer.h"

#include <libpq-fe.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "PgCluster.h"
#include "PgRelay.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/postgres/PgSchema.h"
#include "support/BenchSupport.h"

using namespace Qt::StringLiterals;

namespace bench {

namespace {

const QString kOffice = u"office"_s;    // as loaded, a template that takes no connections
const QString kCopy = u"figures"_s;     // the copy a run works on
const QString kStamp = u"made-from"_s;  // what the kept cluster was made from
// The office as its administrator sets it up: its owner makes the tables, a clerk's role works on them.
const QString kOwner = u"owner"_s;
const QString kClerk = u"clerk"_s;

// The server as an office's: its defaults, commits synced.
const QStringList kSettings = {PgCluster::kLogLinePrefix};

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

void execute(const QString& uri, const QString& sql) {
    pg_conn* c = PQconnectdb(uri.toUtf8().constData());
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);  // "does not exist, skipping"
    PGresult* r = PQstatus(c) == CONNECTION_OK ? PQexec(c, sql.toUtf8().constData()) : nullptr;
    const bool ok = r && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK);
    const QString error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    PQclear(r);
    PQfinish(c);
    if (!ok) fail(u"%1 on %2: %3"_s.arg(sql, uri, error));
}

// The data file's size and time and the statements that make the server's tables: another of
// either is another office.
QString stampOf(const QString& dataDir) {
    const QFileInfo file(QDir(dataDir).filePath(data::kDatabaseFile));
    const QByteArray schema =
        kit::postgres::createStatements(u"public"_s, data::tables(), data::links()).join(u';').toUtf8();
    return u"%1 %2 %3\n"_s.arg(file.size())
        .arg(file.lastModified().toMSecsSinceEpoch())
        .arg(QString::fromLatin1(QCryptographicHash::hash(schema, QCryptographicHash::Sha256).toHex()));
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString tail(const QString& path) { return readText(path).right(4000); }

}  // namespace

OfficeServer::OfficeServer(const QString& dataDir, const QString& tarveloDb) {
    QByteArray folder = QDir::temp().filePath(u"tarvelo-bench-pg-XXXXXX"_s).toLocal8Bit();
    if (!::mkdtemp(folder.data())) fail(u"cannot make a folder for the server's socket in "_s + QDir::tempPath());
    socketDir_ = QString::fromLocal8Bit(folder);
    PgCluster::giveToServer(socketDir_);

    const AnyProcessor elsewhere;
    const QString kept = dataDir + u"-server"_s;
    if (readText(QDir(kept).filePath(kStamp)) != stampOf(dataDir)) load(dataDir, tarveloDb);
    const QString log = QDir(kept).filePath(u"server.log"_s);
    QFile::remove(log);
    cluster_ = std::make_unique<PgCluster>(QDir(kept).filePath(u"cluster"_s), socketDir_, kSettings, log);
    const QString postgres = cluster_->uri(u"postgres"_s);
    // A run that was killed left its copy behind.
    execute(postgres, u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(kCopy));
    execute(postgres, u"CREATE DATABASE %1 OWNER %2 TEMPLATE %3 STRATEGY FILE_COPY"_s.arg(kCopy, kOwner, kOffice));
}

OfficeServer::~OfficeServer() {
    if (cluster_) {
        try {
            execute(cluster_->uri(u"postgres"_s), u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(kCopy));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        cluster_->stop(PgCluster::Stop::Fast);
    }
    QDir(socketDir_).removeRecursively();
}

QString OfficeServer::uri() const { return cluster_->uri(kCopy, kClerk); }

QString OfficeServer::socketPath() const { return cluster_->socketPath(); }

QString OfficeServer::uriThrough(const PgRelay& relay) const { return relay.uri(kCopy, kClerk); }

// The cluster is made beside the kept one and takes its place once the office is in, so that a run
// that fails leaves no half-made one.
void OfficeServer::load(const QString& dataDir, const QString& tarveloDb) {
    const QString kept = dataDir + u"-server"_s, fresh = kept + u".new"_s;
    QDir(fresh).removeRecursively();
    QDir(kept).removeRecursively();
    if (!QDir().mkpath(fresh)) fail(u"cannot make "_s + fresh);
    PgCluster::giveToServer(fresh);
    std::fprintf(stderr, "loading the office onto the benchmark's server in %s\n", qPrintable(kept));
    PgCluster::make(QDir(fresh).filePath(u"cluster"_s), PgCluster::kOfficeInitdb,
                    QDir(fresh).filePath(u"initdb.log"_s));
    {
        PgCluster server(QDir(fresh).filePath(u"cluster"_s), socketDir_, kSettings,
                         QDir(fresh).filePath(u"server.log"_s));
        const QString postgres = server.uri(u"postgres"_s), office = server.uri(kOffice, kOwner);
        execute(postgres, u"CREATE ROLE %1 LOGIN; CREATE ROLE %2 LOGIN"_s.arg(kOwner, kClerk));
        execute(postgres, u"CREATE DATABASE %1 OWNER %2"_s.arg(kOffice, kOwner));
        // The tool opens its source as the program does, for writing; the data set is only read.
        QTemporaryDir source;
        if (!source.isValid()) fail(u"no temporary folder for a copy of the office"_s);
        copyOffice(dataDir, source.path());
        const QString log = QDir(fresh).filePath(u"copy.log"_s);
        QProcess copy;
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.setStandardOutputFile(log);
        for (const QStringList& args : {QStringList{u"copy"_s, source.path(), office},
                                        QStringList{u"grant"_s, office, kClerk}}) {
            copy.start(tarveloDb, args);
            if (!copy.waitForFinished(-1) || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0)
                fail(u"tarvelo-db %1 failed; %2 ends:\n%3"_s.arg(args.first(), log, tail(log)));
        }
        // As an office's server keeps them by itself: the planner's statistics, the pages' visibility.
        execute(office, u"VACUUM ANALYZE"_s);
        execute(postgres, u"ALTER DATABASE %1 WITH IS_TEMPLATE true ALLOW_CONNECTIONS false"_s.arg(kOffice));
        server.stop(PgCluster::Stop::Fast);
    }
    QFile stamp(QDir(fresh).filePath(kStamp));
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(stampOf(dataDir).toUtf8()) < 0 || !stamp.flush())
        fail(u"cannot write "_s + stamp.fileName());
    stamp.close();
    if (!QDir().rename(fresh, kept)) fail(u"cannot move %1 to %2"_s.arg(fresh, kept));
}

}  // namespace bench
