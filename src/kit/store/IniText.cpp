/*
 * Splits INI bytes into lines that hold both their raw bytes and a parsed name and value: lookups
 * use the parsed half, and bytes() joins the raw half together again. read settles the encoding
 * before it parses the first line, because decode and encode follow that choice from then on. set
 * replaces or inserts whole lines and fills in both halves, so a later value or entries call sees
 * the change.
 */
#include "kit/store/IniText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

const char* const kCyrillicCodePage = "windows-1251";

bool validUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of a piece waiting for more
    // input. Plain ASCII passes as UTF-8, so Cyrillic added to such a file later is written as
    // UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);  // the decoding runs only when it is taken
    return !decoder.hasError();
}

}  // namespace

QString IniText::decode(const QByteArray& bytes) const {
    if (utf8_) return QString::fromUtf8(bytes);
    QStringDecoder decoder(kCyrillicCodePage);
    const QString text = decoder.decode(bytes);
    return text;
}

QByteArray IniText::encode(const QString& text) const {
    if (utf8_) return text.toUtf8();
    QStringEncoder encoder(kCyrillicCodePage);
    const QByteArray bytes = encoder.encode(text);
    // Decoding the bytes back also catches a character that the encoder replaced without reporting
    // an error.
    if (encoder.hasError() || decode(bytes) != text)
        throw DatabaseError(u"«%1» нельзя записать в кодировке файла настройки (Windows-1251)"_s.arg(text));
    return bytes;
}

IniText IniText::read(const QByteArray& bytes) {
    if (bytes.contains('\0')) throw DatabaseError(u"это не текстовый файл"_s);
    IniText ini;
    ini.utf8_ = validUtf8(bytes);
    // This end is only for lines that set adds; lines already there keep their own, even where a
    // file mixes them.
    if (bytes.contains("\r\n")) ini.lineEnd_ = "\r\n";
    qsizetype at = 0;
    while (at < bytes.size()) {
        Line line;
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        line.text = bytes.mid(at, end - at);
        qsizetype next = end;
        // The two tests in this order take \r\n as one end and still accept a lone \r or \n; the
        // other order would split \r\n into two lines.
        if (next < bytes.size() && bytes[next] == '\r') ++next;
        if (next < bytes.size() && bytes[next] == '\n') ++next;
        line.end = bytes.mid(end, next - end);
        at = next;

        const QString text = ini.decode(line.text).trimmed();
        if (text.isEmpty()) {
            line.kind = Kind::Blank;
        } else if (text.startsWith(u';') || text.startsWith(u'#')) {
            line.kind = Kind::Comment;
        } else if (text.startsWith(u'[') && text.endsWith(u']')) {
            line.kind = Kind::Section;
            line.name = text.mid(1, text.size() - 2).trimmed();
        } else if (const qsizetype eq = text.indexOf(u'='); eq > 0) {
            // The first = divides the line, so a=b=c has the key a and the value b=c. A line that
            // begins with = has no key and is refused below.
            line.kind = Kind::Entry;
            line.name = text.left(eq).trimmed();
            line.value = text.mid(eq + 1).trimmed();
        } else {
            throw DatabaseError(
                u"строка %1 не похожа на строку файла настройки: «%2»"_s.arg(ini.lines_.size() + 1).arg(text.left(60)));
        }
        ini.lines_.append(line);
    }
    return ini;
}

// Finds the first section of that name, while entries and set's search for a key go through all
// sections that share it.
std::optional<std::pair<qsizetype, qsizetype>> IniText::sectionLines(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || lines_[i].name.compare(section, Qt::CaseInsensitive) != 0) continue;
        qsizetype end = i + 1;
        while (end < lines_.size() && lines_[end].kind != Kind::Section) ++end;
        return std::pair{i + 1, end};
    }
    return std::nullopt;
}

QList<std::pair<QString, QString>> IniText::entries(const QString& section) const {
    QList<std::pair<QString, QString>> result;
    bool inSection = false;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section) inSection = line.name.compare(section, Qt::CaseInsensitive) == 0;
        if (inSection && line.kind == Kind::Entry) result.append({line.name, line.value});
    }
    return result;
}

std::optional<QString> IniText::value(const QString& section, const QString& key) const {
    std::optional<QString> found;
    for (const auto& [name, value] : entries(section))
        if (name.compare(key, Qt::CaseInsensitive) == 0) found = value;  // the last definition wins
    return found;
}

void IniText::set(const QString& section, const QString& key, const QString& value) {
    // Encoding comes first, so a key or value that the file's encoding cannot hold throws before
    // any line is touched.
    const QByteArray text = encode(key + u'=' + value);
    // The last definition of the key is the one that counts, so that is the line to change.
    qsizetype last = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section)
            inSection = line.name.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && line.kind == Kind::Entry && line.name.compare(key, Qt::CaseInsensitive) == 0)
            last = i;
    }
    if (last >= 0) {
        // The whole text is replaced, including any blanks around the =, but the line's end stays
        // as it was.
        lines_[last].text = text;
        lines_[last].value = value;
        return;
    }
    // A new line after the section's last entry or comment, or a new section at the end.
    if (!lines_.isEmpty() && lines_.last().end.isEmpty()) lines_.last().end = lineEnd_;
    const Line entry{text, lineEnd_, Kind::Entry, key, value};
    if (const auto range = sectionLines(section)) {
        // Steps back over blank lines so that the gap before the next section stays below the new
        // entry. With an entry at 1, a blank at 2 and a header at 3, the new line goes in at 2.
        qsizetype at = range->second;
        while (at > range->first && lines_[at - 1].kind == Kind::Blank) --at;
        lines_.insert(at, entry);
        return;
    }
    // A blank line sets the new section apart; an empty file starts directly with the header.
    if (!lines_.isEmpty()) lines_.append(Line{{}, lineEnd_, Kind::Blank, {}, {}});
    lines_.append(Line{encode(u'[' + section + u']'), lineEnd_, Kind::Section, section, {}});
    lines_.append(entry);
}

QByteArray IniText::bytes() const {
    QByteArray out;
    for (const Line& line : lines_) out += line.text + line.end;
    return out;
}

}  // namespace kit
