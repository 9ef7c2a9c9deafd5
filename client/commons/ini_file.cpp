/*
 * Parses a small INI format into a hash of sections, each mapping keys to values. load reads the
 * whole file and hands the bytes to parse. parse decodes UTF-8, drops a leading BOM, then walks
 * the lines while tracking the current section; keys before any header go under the empty section
 * name. value looks up a section, then a key.
 */
#include "commons/ini_file.h"

#include <QFile>
#include <QStringDecoder>

IniFile IniFile::load(const QString& path) {
    QFile file(path);
    // A missing or unreadable file throws instead of giving an empty result.
    if (!file.open(QIODevice::ReadOnly)) throw IniError(QStringLiteral("cannot read %1").arg(path));
    return parse(file.readAll());
}

IniFile IniFile::parse(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw IniError(QStringLiteral("not UTF-8 text"));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    IniFile ini;
    QString section;
    int lineNumber = 0;
    // Splits on '\n' only; trimming then drops a trailing '\r', so CRLF files read the same.
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                throw IniError(QStringLiteral("bad section at line %1").arg(lineNumber));
            section = line.mid(1, line.size() - 2).trimmed();
            // Creates the section even when no key follows.
            ini.sections_[section];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without '=', or one starting with '=', such as "=x", is rejected; a value may
        // itself contain '=', since only the first one splits.
        if (eq <= 0) throw IniError(QStringLiteral("bad line %1").arg(lineNumber));
        // insert replaces an earlier equal key, so the last duplicate wins.
        ini.sections_[section].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return ini;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(section);
    if (s == sections_.cend()) return std::nullopt;
    const auto v = s->constFind(key);
    if (v == s->cend()) return std::nullopt;
    return *v;
}
