#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <optional>

// Phone icons given by web address, fetched once per address over the client's connections and kept
// small for the session. Only http and https are fetched; an address that fails, or does not give a
// picture of sensible size, keeps an empty picture so it is not asked for again.
class PhoneIconCache : public QObject {
    Q_OBJECT
  public:
    static constexpr int height = 36;
    static constexpr qint64 maxBytes = 2 * 1024 * 1024;
    static constexpr int maxSide = 4096;

    static PhoneIconCache& instance();

    // The icon once its fetch ended (null when it gave nothing); nothing while it loads. The first ask
    // starts the fetch; `loaded` tells when it ended.
    std::optional<QPixmap> icon(const QString& address);

  Q_SIGNALS:
    void loaded(const QString& address);

  private:
    PhoneIconCache() = default;
    QHash<QString, QPixmap> icons_;
    QSet<QString> loading_;
};
