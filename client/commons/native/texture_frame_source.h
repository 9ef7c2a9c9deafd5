#pragma once

#include "commons/native/channel_endpoint.h"

#include <QHash>
#include <QImage>
#include <QObject>

// The frames the host renders for its texture ids. Only the newest frame of a texture is kept: a
// preview tile paints whatever is newest when it gets to paint, never a queue of old frames.
class TextureFrameSource : public QObject, public FrameSink {
    Q_OBJECT
  public:
    static TextureFrameSource& instance();

    // A null image while the texture has no frame yet.
    QImage latestFrame(qint64 textureId) const { return frames_.value(textureId); }
    bool hasFrame(qint64 textureId) const { return frames_.contains(textureId); }

    void publishFrame(qint64 textureId, const QImage& frame) override;
    void releaseTexture(qint64 textureId) override;

  signals:
    void frameAvailable(qint64 textureId);
    void textureReleased(qint64 textureId);

  private:
    TextureFrameSource();
    QHash<qint64, QImage> frames_;
};
