#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

class QObject;

// Pictures named by the service (banners, shop covers, icons), fetched once over the client's connections
// and kept for the session. Only http and https addresses are fetched; an answer that is too big, not a
// picture or too large to decode gives a null image, which the caller replaces by its fall-back.
class BannerImageCache {
  public:
    static constexpr qint64 maxBytes = 8 * 1024 * 1024;
    static constexpr int maxSide = 4096;

    static BannerImageCache& instance();
    QCoro::Task<QImage> image(QString url);
    // Hands the loaded picture to `apply`, unless `receiver` is gone by then or nothing could be shown.
    void deliver(QObject* receiver, QString url, std::function<void(const QImage&)> apply);

  private:
    QHash<QString, QImage> images_;
};
