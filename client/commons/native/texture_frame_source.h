#pragma once

#include "commons/native/channel_endpoint.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>

// The frames the host renders for its texture ids. Only the newest frame of a texture is kept: a
// preview tile paints whatever is newest when it gets to paint, never a queue of old frames. A stopped
// texture keeps a smaller copy of its last frame while the copies fit in a fixed budget, the most
// recently stopped first, so memory follows the previews that play, not every phone ever shown.
class TextureFrameSource : public QObject, public FrameSink {
    Q_OBJECT
  public:
    static constexpr qint64 stoppedBudgetBytes = 8LL * 1024 * 1024;

    static TextureFrameSource& instance();

    // A null image while the texture has no frame yet.
    QImage latestFrame(qint64 textureId) const { return frames_.value(textureId); }
    bool hasFrame(qint64 textureId) const { return frames_.contains(textureId); }
    // Bytes held by the frames of stopped textures.
    qint64 stoppedBytes() const { return stoppedBytes_; }

    void publishFrame(qint64 textureId, const QImage& frame) override;
    void textureStopped(qint64 textureId) override;
    void releaseTexture(qint64 textureId) override;

  Q_SIGNALS:
    void frameAvailable(qint64 textureId);
    void textureReleased(qint64 textureId);

  private:
    TextureFrameSource();
    void forgetStopped(qint64 textureId);
    QHash<qint64, QImage> frames_;
    // Stopped textures, oldest first.
    QList<qint64> stopped_;
    qint64 stoppedBytes_ = 0;
};
