/*
 * Turns the command line into import options, runs the import and shows its outcome. The parser
 * rejects bad arguments before the import starts, so nothing has been created by then. While
 * importOffice runs, it calls back into an Output listener, which shares the terminal line between
 * the moving progress display and the report lines. Afterwards a failure goes to the error stream
 * with a failing status; otherwise a summary table and a ready-made alias command are printed.
 */
#include "ImportCommand.h"

#include <QDir>
#include <QStringDecoder>

#include "Import.h"
#include "ParadoxTable.h"
#include "Progress.h"
#include "ToolOutput.h"
#include "data/Store.h"

using namespace Qt::StringLiterals;

namespace import {

namespace {

using tool::err;
using tool::kFailed;
using tool::out;

// Report lines go out as they come, so a long report costs no memory; the progress line is taken
// away before each report line.
class Output : public Listener {
public:
    void reportLine(const QString& line) override {
        progress_.clear();
        out(line);
    }
    void progress(const QString& file, int done, int total) override { progress_.show(file, done, total); }

private:
    Progress progress_;
};

// Quotes a word so that it can be pasted into a shell as one argument. A word made only of the
// plain characters stays as it is; an empty one becomes '' so that it is not lost. Inside quotes
// an apostrophe has to close them, appear escaped and open them again: it's becomes 'it'\''s'.
QString shellWord(const QString& word) {
    static const QString plain = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%"_s;
    if (!word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return plain.contains(c); }))
        return word;
    return u'\'' + QString(word).replace(u"'"_s, u"'\\''"_s) + u'\'';
}

void printSummary(const Result& r, const QString& target) {
    out(u"Таблицы перенесены в %1"_s.arg(target));
    // A negative width pads on the right and a positive one on the left, so names line up at the
    // left and counts at the right. The heading and the rows must keep the same widths: 16, 10,
    // 11, 10.
    out(u"  %1 %2 %3 %4"_s.arg(u"таблица"_s, -16)
            .arg(u"прочитано"_s, 10)
            .arg(u"перенесено"_s, 11)
            .arg(u"пропущено"_s, 10));
    for (const TableSummary& t : r.tables)
        out(u"  %1 %2 %3 %4"_s.arg(t.file, -16).arg(t.read, 10).arg(t.imported, 11).arg(t.skipped, 10));
    out(tool::timeTaken(r.ms));
    out(u"Чтобы программа работала с новой базой данных, направьте на неё псевдоним:"_s);
    out(u"  tarvelo-db alias %1 %2"_s.arg(data::kAlias, shellWord(target)));
}

}  // namespace

QString help() {
    return u"tarvelo-db import ИСТОЧНИК КАТАЛОГ [--codepage КП] [--skip-bad-rows]\n"
           u"Создаёт в каталоге новую базу данных и переносит в неё таблицы Paradox из каталога ИСТОЧНИК:\n"
           u"postavshik.DB, Tovar.DB, Sklad.DB, Nakladnaya.DB, pokupatel.DB (имена в любом регистре).\n"
           u"Файлы источника только читаются. Текст читается в кодировке из заголовка таблицы\n"
           u"или в кодовой странице КП (например, 1251 или 866).\n"
           u"Всё, что не переносится, выводится строками отчёта: таблица, запись, поле и значение.\n"
           u"Если структура таблиц не подходит или есть такие записи, база данных не создаётся;\n"
           u"с --skip-bad-rows эти записи пропускаются, остальные переносятся.\n"
           u"Если в каталоге уже есть таблицы, ничего не меняется."_s;
}

int command(const QStringList& args) {
    Options options;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--skip-bad-rows"_s) {
            options.skipBadRows = true;
        } else if (a == u"--codepage"_s || a.startsWith(u"--codepage="_s)) {
            // Both --codepage=866 and --codepage 866 give 866; the second form steps i past the
            // value, so that it is not taken for a directory.
            if (a.contains(u'='))
                options.codePage = a.section(u'=', 1);
            else if (i + 1 < args.size())
                options.codePage = args[++i];
            if (options.codePage.isEmpty())
                return tool::badArguments(u"после --codepage нужна кодовая страница"_s, help());
        } else if (a.startsWith(u'-')) {
            return tool::badArguments(u"неизвестный ключ %1"_s.arg(a), help());
        } else {
            positional.append(a);
        }
    }
    // Checked here so that an unknown code page is an argument error, not a failure halfway
    // through the import. An empty one is left alone, as it selects each table's own.
    if (!options.codePage.isEmpty() && !QStringDecoder(encodingName(options.codePage).constData()).isValid())
        return tool::badArguments(u"кодовая страница %1 неизвестна"_s.arg(options.codePage), help());
    if (positional.size() != 2)
        return tool::badArguments(u"нужны каталог с таблицами Paradox и каталог новой базы данных"_s, help());
    options.source = positional[0];
    // Made absolute because the alias command printed at the end contains it and may be run from
    // another directory.
    options.target = QDir(positional[1]).absolutePath();
    Output output;
    const Result result = importOffice(options, output);
    if (!result.failure.isEmpty()) {
        err(u"tarvelo-db: импорт не выполнен: "_s + result.failure);
        return kFailed;
    }
    // Rows skipped under --skip-bad-rows do not make the command fail: they show in the summary,
    // and the status is still 0.
    printSummary(result, options.target);
    return 0;
}

}  // namespace import
