#include "kit/store/Aliases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <stdexcept>

#include "kit/store/Engine.h"

using namespace Qt::StringLiterals;

namespace kit::aliases {

namespace {

const QString kSection = u"Aliases"_s;

QStringList readLines() {
    QFile file(engine().configPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

bool isSectionHeader(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']')) return false;
    if (name) *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// An alias line of the section: "NAME=directory".
std::optional<std::pair<QString, QString>> aliasLine(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    return std::pair{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

}  // namespace

QList<std::pair<QString, QString>> all() {
    QList<std::pair<QString, QString>> result;
    bool inSection = false;
    for (const QString& line : readLines()) {
        QString section;
        if (isSectionHeader(line, &section)) {
            inSection = section.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        if (auto entry = aliasLine(line)) result.append(*entry);
    }
    return result;
}

std::optional<QString> directory(const QString& name) {
    std::optional<QString> found;
    for (const auto& [alias, dir] : all())
        if (alias.compare(name, Qt::CaseInsensitive) == 0) found = dir;  // the last definition wins
    return found;
}

void define(const QString& name, const QString& directory) {
    QStringList lines = readLines();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    const QString entry = name + u'=' + directory;

    // The [Aliases] section runs from its header to the next header.
    qsizetype begin = -1, end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString section;
        if (!isSectionHeader(lines[i], &section)) continue;
        if (begin >= 0) {
            end = i;
            break;
        }
        if (section.compare(kSection, Qt::CaseInsensitive) == 0) begin = i;
    }
    if (begin < 0) {
        if (!lines.isEmpty()) lines.append(QString());
        lines.append(u'[' + kSection + u']');
        begin = lines.size() - 1;
        end = lines.size();
    }

    qsizetype at = -1;
    for (qsizetype i = end - 1; i > begin; --i) {
        auto existing = aliasLine(lines[i]);
        if (!existing || existing->first.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (at >= 0) lines.removeAt(at);  // one line per alias
        at = i;
    }
    if (at >= 0) {
        lines[at] = entry;
    } else {
        at = end;
        while (at > begin + 1 && lines[at - 1].trimmed().isEmpty()) --at;
        lines.insert(at, entry);
    }

    const QString path = engine().configPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write((lines.join(u'\n') + u'\n').toUtf8()) < 0 ||
        !file.commit())
        throw std::runtime_error(
            u"не удалось записать файл настройки %1: %2"_s.arg(path, file.errorString()).toStdString());
}

}  // namespace kit::aliases
