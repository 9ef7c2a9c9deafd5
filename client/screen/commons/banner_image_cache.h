#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

class QObject;

// Pictures named by the service (banners, shop covers, icons), fetched over the client's connections and
// kept within a byte budget, the least recently used given up first. Cards that show one address together
// share one fetch. Only http and https addresses are fetched; an answer that is too big, not a picture or
// too large to decode gives a null image, which the caller replaces by its fall-back.
class BannerImageCache {
  public:
    static constexpr qint64 maxBytes = 8 * 1024 * 1024;
    static constexpr int maxSide = 4096;
    static constexpr qint64 defaultBudgetBytes = 64 * 1024 * 1024;

    explicit BannerImageCache(qint64 budgetBytes = defaultBudgetBytes) : budget_(budgetBytes) {}

    static BannerImageCache& instance();
    QCoro::Task<QImage> image(QString url);
    // Hands the loaded picture to `apply`, unless `receiver` is gone by then or nothing could be shown.
    void deliver(QObject* receiver, QString url, std::function<void(const QImage&)> apply);

    qint64 keptBytes() const { return used_; }

  private:
    struct Kept {
        QImage image;
        quint64 lastUse = 0;
    };
    void keep(const QString& url, const QImage& picture);

    QHash<QString, Kept> images_;
    QHash<QString, QFuture<QImage>> pending_;
    qint64 budget_;
    qint64 used_ = 0;
    quint64 clock_ = 0;
};
