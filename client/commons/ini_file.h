#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

class IniError : public std::runtime_error {
  public:
    explicit IniError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A small INI reader for config.ini and launcher.ini: "[section]" headers, "key=value" lines, ";" and
// "#" comments, blanks around names and values ignored, the last of duplicate keys wins. Names are
// case-sensitive. Any other line, or bytes that are not UTF-8, make the file unreadable.
class IniFile {
  public:
    static IniFile load(const QString& path);
    static IniFile parse(const QByteArray& bytes);

    std::optional<QString> value(const QString& section, const QString& key) const;

  private:
    QHash<QString, QHash<QString, QString>> sections_;
};
