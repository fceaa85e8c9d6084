#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace kit {

// The text of an INI file, kept byte for byte so that changing one entry leaves every other byte as
// it was: its encoding (UTF-8 when the text is valid UTF-8, otherwise the Cyrillic Windows code
// page), its line ends, comments, blank lines and other sections.
class IniText {
public:
    // Reads the bytes of a file; throws DatabaseError saying which line is not INI (or that the
    // file is no text at all).
    static IniText read(const QByteArray& bytes);

    // The entries of a section (its name without regard to letter case), in file order.
    QList<std::pair<QString, QString>> entries(const QString& section) const;
    // The value of the last entry of that key in the section.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Sets an entry: the last line of that key in the section is rewritten, or a line is added at
    // the end of the section (the section itself at the end of the file when there is none). Throws
    // DatabaseError when the value cannot be written in the file's encoding.
    void set(const QString& section, const QString& key, const QString& value);

    QByteArray bytes() const;

private:
    enum class Kind { Blank, Comment, Section, Entry };
    struct Line {
        QByteArray text;  // without its end
        QByteArray end;   // "\n", "\r\n", "\r" or nothing on a last line
        Kind kind = Kind::Blank;
        QString name;   // a section's name, an entry's key
        QString value;  // an entry's value
    };

    QString decode(const QByteArray& bytes) const;
    QByteArray encode(const QString& text) const;
    // The range of a section's lines after its header: [first, end).
    std::optional<std::pair<qsizetype, qsizetype>> sectionLines(const QString& section) const;

    QList<Line> lines_;
    bool utf8_ = true;
    QByteArray lineEnd_ = "\n";
};

}  // namespace kit
