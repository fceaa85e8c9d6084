#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <functional>

// The admin tool run as a person runs it: what it wrote to each output and how it ended (128 when it
// did not end by itself in time).
struct ToolRun {
    int status;
    QByteArray stdoutBytes;
    QString out, err;
};

// inChild runs in the tool's process before the tool does (see QProcess::setChildProcessModifier).
inline ToolRun tarveloDb(const QStringList& args, const QString& workDir = {},
                         const std::function<void()>& inChild = {}) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    if (inChild) p.setChildProcessModifier(inChild);
    p.start(QStringLiteral(TARVELO_DB), args);
    const bool ended = p.waitForFinished(60000);
    if (!ended) p.kill(), p.waitForFinished();
    const QByteArray out = p.readAllStandardOutput();
    return {ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128, out, QString::fromUtf8(out),
            QString::fromUtf8(p.readAllStandardError())};
}

inline QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every name in a folder, hidden ones too, in order: what a command left there.
inline QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file's bytes in short, to tell whether a command changed any.
inline QByteArray digest(const QString& path) {
    return QCryptographicHash::hash(contents(path), QCryptographicHash::Sha256);
}
