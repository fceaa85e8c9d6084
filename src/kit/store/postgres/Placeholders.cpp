/*
 * Rewrites a statement's :name and ? placeholders into the server's $1, $2 and so on, in one pass
 * from left to right. Quoted parts and comments are copied across whole, so that marks inside them
 * are not counted.
 */
#include "kit/store/postgres/Placeholders.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

// Names are not remembered: "a = :x OR b = :x" becomes "a = $1 OR b = $2", two parameters to bind
// by position.
Numbered numberParameters(const QString& sql, const QList<schema::Table>& design) {
    QString out;
    out.reserve(sql.size() + 8);
    int n = 0;
    bool several = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            // A quoted text or name runs to its closing quote; a doubled quote is part of it.
            const qsizetype start = i;
            // An unclosed quote runs i to the end of the text, and mid then copies what there is.
            for (++i; i < sql.size(); ++i)
                if (sql[i] == c) {
                    if (i + 1 < sql.size() && sql[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            QString quoted = sql.mid(start, i - start + 1);
            // The server holds the store's names in lower case: "TKol-vo" is tkol-vo there.
            if (c == u'"' && schema::names(design, quoted.mid(1, quoted.size() - 2).replace(u"\"\""_s, u"\""_s)))
                quoted = quoted.toLower();
            out += quoted;
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += sql.mid(i, stop - i);
            // One short of the stop, because the loop's own ++i follows; the newline is then
            // copied as an ordinary character.
            i = stop - 1;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? sql.size() : end + 2;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == u':' && next == u':') {
            // A cast such as x::int is taken as a pair, or its second colon would start a
            // parameter named int.
            out += QStringLiteral("::");
            ++i;
        } else if (c == u':' && (next.isLetter() || next == u'_')) {
            // Stops on the name's last character. A colon before a digit never gets here and is
            // copied as it stands.
            for (++i; i + 1 < sql.size() && isNameCharacter(sql[i + 1]);) ++i;
            out += u'$' + QString::number(++n);
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
        } else if (c == u';') {
            // "SELECT 1; " is still one statement; anything but white space after the semicolon,
            // even a comment, counts as several.
            several = several || !sql.mid(i + 1).trimmed().isEmpty();
            out += c;
        } else {
            out += c;
        }
    }
    return {out.toUtf8(), n, several};
}

}  // namespace kit::postgres
