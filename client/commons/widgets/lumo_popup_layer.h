#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

// Where a list dropped from a control lives, and what closes it, for every pop-up of the kit.
//
// Inside a dialog the list goes into that dialog's entry of the overlay: on the window itself it would end
// up under the dialog, which the overlay keeps on top. Elsewhere it goes into the control's window. While
// the list shows, Esc or a press outside both the list and its control asks the owner to close it.
class LumoPopupLayer : public QObject {
  public:
    // `owner` is the control the list hangs from; `close` closes the list the owner's way.
    LumoPopupLayer(QWidget* owner, std::function<void()> close);
    ~LumoPopupLayer() override;

    // The widget a list dropped from `anchor` belongs in.
    static QWidget* layerFor(const QWidget* anchor);

    // Puts `popup` into the owner's layer at `geometry` (in the owner's coordinates, moved left as far as
    // needed to stay inside the layer), shows it on top and watches for what closes it.
    void show(QWidget* popup, QRect geometry);
    // The owner closed the list: nothing closes it any more.
    void release();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool outside(const QPointF& global) const;

    QWidget* owner_;
    std::function<void()> close_;
    QPointer<QWidget> popup_;
    bool watching_ = false;
};
