#include "Import.h"

#include <fcntl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "AsideDirectory.h"
#include "NewFile.h"
#include "ParadoxTable.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"
#include "kit/store/SqlText.h"
#include "kit/store/sqlite/DataFile.h"
#include "kit/store/sqlite/SqliteSchema.h"

using namespace Qt::StringLiterals;
using kit::FieldType;
using kit::schema::Column;
using kit::schema::Table;
using tool::AsideDirectory;

namespace import {

namespace {

constexpr int kProgressStep = 4096;

struct Source {
    Table table;
    QString file;  // the file's own name, as found in the directory
    std::unique_ptr<ParadoxTable> paradox;
    QList<int> fieldOf;  // for each column of the store, its field in the file
    TableSummary summary;
    QList<int> notInserted;  // the records refused as they came, in order

    // The record a row came from: rows are numbered as they are inserted.
    int recordOf(qint64 rowid) const {
        qint64 record = rowid;
        for (const int refused : notInserted) {
            if (refused > record) break;
            ++record;
        }
        return int(record);
    }
};

// Rows are imported parents first.
QList<Table> parentsFirst() {
    QList<Table> pending = data::tables(), ordered;
    const QList<kit::schema::Link> links = data::links();
    const auto waiting = [&](const QString& name) {
        return std::any_of(pending.cbegin(), pending.cend(), [&](const Table& t) { return t.name == name; });
    };
    while (!pending.isEmpty()) {
        const auto ready = std::find_if(pending.begin(), pending.end(), [&](const Table& t) {
            return std::none_of(links.cbegin(), links.cend(), [&](const kit::schema::Link& l) {
                return l.child == t.name && l.parent != t.name && waiting(l.parent);
            });
        });
        ordered.append(ready == pending.end() ? pending.takeFirst() : pending.takeAt(ready - pending.begin()));
    }
    return ordered;
}

QString storeTypeName(const Column& c) {
    switch (c.type) {
        case FieldType::Float:
            return u"число"_s;
        case FieldType::Currency:
            return u"денежная сумма"_s;
        case FieldType::Date:
            return u"дата"_s;
        case FieldType::String:
            return u"строка из %1 символов"_s.arg(c.size);
    }
    return {};
}

bool holds(SourceValue::Kind kind, FieldType type) {
    switch (type) {
        case FieldType::Float:
        case FieldType::Currency:
            return kind == SourceValue::Kind::Number;
        case FieldType::Date:
            return kind == SourceValue::Kind::Date;
        case FieldType::String:
            return kind == SourceValue::Kind::Text;
    }
    return false;
}

QString rowLine(const QString& file, int record, const QString& field, const QString& value, const QString& problem) {
    const QString shown = value.isEmpty() ? u"значение пустое"_s : u"значение «%1»"_s.arg(value);
    return u"%1, запись %2, поле %3, %4: %5"_s.arg(file).arg(record).arg(field, shown, problem);
}

bool allBlank(const QVariantList& values) {
    return std::all_of(values.cbegin(), values.cend(), [](const QVariant& v) { return v.isNull(); });
}

// The values of a rule's fields as a line shows them: none when all are blank, a key's numbers in full.
QString shownValues(const QVariantList& values, bool key) {
    if (allBlank(values)) return {};
    QStringList shown;
    for (const QVariant& v : values)
        shown.append(v.isNull() ? QString() : key ? QString::number(v.toDouble(), 'g', 17) : v.toString());
    return shown.join(u", "_s);
}

// A row whose key an earlier row has; a blank key counts as one value.
QString keyTakenLine(const QString& file, int record, const QStringList& key, const QVariantList& values) {
    return rowLine(
        file, record, key.join(u", "_s), shownValues(values, true),
        allBlank(values) ? u"второй пустой ключ: запись с пустым ключом уже есть"_s : u"такой ключ уже есть"_s);
}

class Importer {
public:
    Importer(const Options& options, Listener& listener) : o_(options), listener_(listener) {}

    Result run() {
        QElapsedTimer clock;
        clock.start();
        const QString target = QDir(o_.target).absolutePath();
        const bool madeTarget = !QFileInfo::exists(target);
        try {
            result_.failure = importInto(target);
        } catch (const kit::DatabaseError& e) {
            result_.failure = e.text();
        } catch (const std::exception& e) {
            result_.failure = QString::fromUtf8(e.what());
        }
        if (!result_.failure.isEmpty() && madeTarget) QDir().rmdir(target);
        result_.ms = clock.elapsed();
        return result_;
    }

private:
    QString importInto(const QString& target) {
        const QString source = QDir(o_.source).absolutePath();
        if (!QFileInfo(source).isDir()) return u"каталог %1 не существует"_s.arg(source);
        if (!QDir().mkpath(target)) return u"не удалось создать каталог %1"_s.arg(target);
        const QString databasePath = QDir(target).filePath(data::kDatabaseFile);
        kit::sqlite::datafile::checkJournals(databasePath);
        if (QFileInfo::exists(databasePath)) {
            if (QString tables = existingTables(target); !tables.isEmpty())
                return u"В каталоге %1 уже есть таблицы: %2. Ничего не изменено."_s.arg(target, tables);
        }

        if (!openSources(source))
            return u"таблицы в %1 не подходят к базе данных (строки отчёта выше); ничего не записано"_s.arg(source);

        const AsideDirectory aside(target, [&](const QString& line) { listener_.reportLine(line); });
        if (aside.path().isEmpty()) return u"не удалось создать временный каталог в %1"_s.arg(target);
        if (QString failure = fill(aside.path()); !failure.isEmpty()) return failure;
        if (badRows_ > 0 && !o_.skipBadRows)
            return u"записей, которые не переносятся: %1 (строки отчёта выше); база данных не создана. "
                   u"С ключом --skip-bad-rows они будут пропущены, остальные перенесены."_s.arg(badRows_);
        return moveIntoPlace(QDir(aside.path()).filePath(data::kDatabaseFile), databasePath);
    }

    // Opening checks that every table is there and throws when one is not, so a data file already
    // in the directory never has the import go on; it is only read.
    static QString existingTables(const QString& target) {
        auto db = kit::Database::open(target, kit::OpenMode::Reading);
        QStringList existing;
        for (const Table& t : data::tables())
            if (db->hasTable(t.name)) existing.append(t.name);
        return existing.join(u", "_s);
    }

    // Opens every file and checks its fields against the store's, all before anything is written.
    bool openSources(const QString& directory) {
        const QStringList files = QDir(directory).entryList(QDir::Files | QDir::Hidden);
        bool fits = true;
        for (const Table& t : parentsFirst()) {
            const QString wanted = t.name + u".DB"_s;
            QStringList found;
            for (const QString& f : files)
                if (f.compare(wanted, Qt::CaseInsensitive) == 0) found.append(f);
            if (found.size() != 1) {
                listener_.reportLine(
                    found.isEmpty() ? u"%1: файла нет в каталоге %2"_s.arg(wanted, directory)
                                    : u"%1: в каталоге несколько таких файлов: %2"_s.arg(wanted, found.join(u", "_s)));
                fits = false;
                continue;
            }
            Source s{t, found.first(), nullptr, {}, {found.first()}, {}};
            s.paradox = std::make_unique<ParadoxTable>(QDir(directory).filePath(s.file), o_.codePage);
            reportMessages(s);
            if (!s.paradox->problem().isEmpty()) {
                listener_.reportLine(u"%1: %2"_s.arg(s.file, s.paradox->problem()));
                fits = false;
                continue;
            }
            fits = matchFields(s) && fits;
            sources_.push_back(std::move(s));
        }
        return fits;
    }

    bool matchFields(Source& s) {
        const QList<ParadoxTable::Field>& fields = s.paradox->fields();
        QList<bool> used(fields.size(), false);
        bool fits = true;
        for (const Column& c : s.table.columns) {
            const auto f = std::find_if(fields.cbegin(), fields.cend(), [&](const ParadoxTable::Field& f) {
                return f.name.compare(c.name, Qt::CaseInsensitive) == 0;
            });
            const int index = f == fields.cend() ? -1 : int(f - fields.cbegin());
            s.fieldOf.append(index);
            if (index < 0) {
                listener_.reportLine(u"%1: поля %2 нет в таблице, а в базе данных оно есть"_s.arg(s.file, c.name));
                fits = false;
                continue;
            }
            used[index] = true;
            if (!holds(ParadoxTable::kindOf(f->type), c.type)) {
                listener_.reportLine(u"%1: поле %2 типа %3 не переносится в поле базы данных типа «%4»"_s.arg(
                    s.file, f->name, ParadoxTable::typeName(f->type), storeTypeName(c)));
                fits = false;
            }
        }
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (!used[i]) {
                listener_.reportLine(
                    u"%1: поля %2 нет в базе данных, его значения не перенести"_s.arg(s.file, fields[i].name));
                fits = false;
            }
        return fits;
    }

    void reportMessages(Source& s) {
        for (const QString& m : s.paradox->takeMessages()) listener_.reportLine(u"%1: %2"_s.arg(s.file, m));
    }

    // Builds the database in the directory aside, in one transaction: the tables are filled with
    // the store's checks of each row off and without its other indexes, rules and change ledger;
    // the rows are then checked against every one of those rules at once, and the indexes made.
    // The rules and the ledger follow as the store adds them to any file that lacks them when it
    // is opened.
    QString fill(const QString& directory) {
        auto db = kit::Database::open(directory, kit::OpenMode::CreateIfMissing);
        // The file aside is thrown away on any failure, so its rollback journal need not be on disk;
        // a new file's journal holds only the few pages it had, and no log doubles every write.
        // The file alone is then moved into place, with nothing left in a log beside it.
        try {
            auto journal = db->prepare(u"PRAGMA journal_mode = MEMORY"_s);
            if (!journal->step() || journal->value(0).toString().compare(u"memory"_s, Qt::CaseInsensitive) != 0)
                return u"база данных не создана: журнал не переключён"_s;
        } catch (const kit::DatabaseError& e) {
            return u"база данных не создана: %1"_s.arg(e.text());
        }
        // Thrown inside the write to leave it without committing; the caller reports why.
        struct Abandoned {};
        QString failure;
        try {
            db->write([&] {
                for (const QString& statement : kit::sqlite::tableStatements(data::tables())) db->run(statement);
                db->run(u"PRAGMA ignore_check_constraints = ON"_s);
                for (Source& s : sources_) {
                    failure = fillTable(s, *db);
                    if (!failure.isEmpty()) throw Abandoned{};
                }
                checkRules(*db);
                db->run(u"PRAGMA ignore_check_constraints = OFF"_s);
                for (const Source& s : sources_) result_.tables.append(s.summary);
                if (badRows_ > 0 && !o_.skipBadRows) throw Abandoned{};
                for (const QString& statement : kit::sqlite::indexStatements(data::tables())) db->run(statement);
            });
        } catch (const kit::DatabaseError& e) {
            return u"база данных не записана: %1"_s.arg(e.text());
        } catch (const Abandoned&) {
            return failure;
        }
        db.reset();
        try {
            kit::Database::open(directory, kit::OpenMode::Existing);
        } catch (const kit::DatabaseError& e) {
            return u"база данных не записана: %1"_s.arg(e.text());
        }
        return {};
    }

    QString fillTable(Source& s, kit::Database& db) {
        const Table& t = s.table;
        QStringList columns, marks, keyParts;
        for (const Column& c : t.columns) {
            columns.append(kit::sql::quoted(c.name));
            marks.append(u"?"_s);
        }
        for (const QString& k : t.key) keyParts.append(u"%1 IS NOT DISTINCT FROM ?"_s.arg(kit::sql::quoted(k)));
        auto insert = db.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(kit::sql::quoted(t.name),
                                                                          columns.join(u", "_s), marks.join(u", "_s)));
        auto keyTaken =
            db.prepare(u"SELECT 1 FROM %1 WHERE %2"_s.arg(kit::sql::quoted(t.name), keyParts.join(u" AND "_s)));

        TableSummary& summary = s.summary;
        ParadoxTable& px = *s.paradox;
        const int total = px.recordCount();
        listener_.progress(s.file, 0, total);
        QVariantList values(t.columns.size());
        for (int record = 1; record <= total; ++record) {
            const bool readable = px.next();
            reportMessages(s);
            if (!readable)
                return u"%1, запись %2: запись не читается, файл повреждён; ничего не записано"_s.arg(s.file).arg(
                    record);
            ++summary.read;
            bool good = true;
            for (qsizetype c = 0; c < t.columns.size(); ++c) {
                const Column& column = t.columns[c];
                const SourceValue v = px.value(s.fieldOf[c]);
                values[c] = QVariant();
                switch (v.kind) {
                    case SourceValue::Kind::Null:
                        break;
                    case SourceValue::Kind::Number:
                        values[c] = v.number;
                        break;
                    case SourceValue::Kind::Date:
                        values[c] = kit::formats::storedDate(v.date);
                        break;
                    case SourceValue::Kind::Text:
                        if (v.text.size() > column.size) {
                            listener_.reportLine(
                                rowLine(s.file, record, column.name, v.text,
                                        u"текст длиннее %1 символов (%2)"_s.arg(column.size).arg(v.text.size())));
                            good = false;
                        } else {
                            values[c] = v.text;
                        }
                        break;
                    case SourceValue::Kind::Bad:
                        listener_.reportLine(rowLine(s.file, record, column.name, v.text, v.problem));
                        good = false;
                        break;
                }
            }
            if (good) good = insertRow(s, *insert, *keyTaken, values, record);
            if (good) {
                ++summary.imported;
            } else {
                ++summary.skipped;
                ++badRows_;
                s.notInserted.append(record);
            }
            if (record % kProgressStep == 0) listener_.progress(s.file, record, total);
        }
        listener_.progress(s.file, total, total);
        return {};
    }

    // The store's rules on inserted rows, checked over all the rows in at once: a row that breaks
    // one is reported as the rule's refusal of it would have been, and left out.
    void checkRules(kit::Database& db) {
        for (const kit::sqlite::Breaches& b : kit::sqlite::breaches(data::tables()))
            kit::Database::forTable(b.table, [&] { removeBreaches(db, b); });
    }

    // The rows of a table that break its rules, reported and taken out.
    void removeBreaches(kit::Database& db, const kit::sqlite::Breaches& b) {
        Source& s = sourceOf(b.table);
        QList<qint64> refused;
        const auto rows = db.prepare(b.select);
        while (rows->step()) {
            const qint64 rowid = rows->value(0).toLongLong();
            const int record = s.recordOf(rowid);
            for (int r = 0, column = 1; r < b.rules.size(); column += 1 + int(b.rules[r++].fields.size())) {
                if (rows->value(column).toInt() == 0) continue;
                const kit::sqlite::Breaches::Refusal& rule = b.rules[r];
                QVariantList values;
                for (int f = 0; f < rule.fields.size(); ++f) values.append(rows->value(column + 1 + f));
                listener_.reportLine(rule.fields == s.table.key
                                         ? keyTakenLine(s.file, record, rule.fields, values)
                                         : rowLine(s.file, record, rule.fields.join(u", "_s),
                                                   shownValues(values, false),
                                                   u"база данных не принимает: %1"_s.arg(rule.message)));
            }
            refused.append(rowid);
        }
        auto remove = db.prepare(u"DELETE FROM %1 WHERE rowid = ?"_s.arg(kit::sql::quoted(b.table)));
        for (const qint64 rowid : std::as_const(refused)) {
            remove->reset();
            remove->bind(0, rowid);
            remove->runToEnd();
        }
        s.summary.imported -= int(refused.size());
        s.summary.skipped += int(refused.size());
        badRows_ += int(refused.size());
    }

    Source& sourceOf(const QString& table) {
        for (Source& s : sources_)
            if (s.table.name == table) return s;
        throw std::logic_error("a rule on a table that is not imported");
    }

    // The rows go in with the columns' checks off and before the rules, so only the primary key
    // refuses one: a key with no blank part that an earlier row has. Another refusal of the row is
    // the engine's own, told as it is; a write the file refused (a full disk, a failed write) ends
    // the import with its cause, since the engine may have given up the whole transaction.
    bool insertRow(const Source& s, kit::Statement& insert, kit::Statement& keyTaken, const QVariantList& values,
                   int record) {
        QString text;
        try {
            kit::Database::forTable(s.table.name, [&] {
                insert.reset();
                for (qsizetype i = 0; i < values.size(); ++i) insert.bind(int(i), values[i]);
                insert.runToEnd();
            });
            return true;
        } catch (const kit::DatabaseError& e) {
            using kit::Refusal;
            for (const Refusal fileRefused :
                 {Refusal::DiskFull, Refusal::Io, Refusal::ReadOnly, Refusal::Locked, Refusal::Damaged})
                if (e.kind() == fileRefused) throw;
            text = e.text();
        }
        const Table& t = s.table;
        QVariantList key;
        keyTaken.reset();
        for (qsizetype k = 0; k < t.key.size(); ++k) {
            key.append(values[indexOf(t, t.key[k])]);
            keyTaken.bind(int(k), key.last());
        }
        if (keyTaken.step()) {
            keyTaken.reset();
            listener_.reportLine(keyTakenLine(s.file, record, t.key, key));
            return false;
        }
        listener_.reportLine(u"%1, запись %2: база данных не принимает: %3"_s.arg(s.file).arg(record).arg(text));
        return false;
    }

    static qsizetype indexOf(const Table& t, const QString& column) {
        for (qsizetype c = 0; c < t.columns.size(); ++c)
            if (t.columns[c].name == column) return c;
        throw std::logic_error("a key column that is not a column");
    }

    // A database that someone made meanwhile is not overwritten.
    static QString moveIntoPlace(const QString& built, const QString& destination) {
        if (const QString why = moveNoReplace(built, destination); !why.isEmpty())
            return u"база данных не перенесена в %1: %2"_s.arg(destination, why);
        return {};
    }

    const Options& o_;
    Listener& listener_;
    std::vector<Source> sources_;
    Result result_;
    int badRows_ = 0;
};

}  // namespace

Result importOffice(const Options& options, Listener& listener) { return Importer(options, listener).run(); }

}  // namespace import
