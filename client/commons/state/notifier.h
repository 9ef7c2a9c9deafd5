#pragma once

#include <QObject>

#include <utility>

class StateContainer;

class NotifierBase : public QObject {
    Q_OBJECT
  public:
    explicit NotifierBase(StateContainer& container) : container_(container) {}
    StateContainer& container() const { return container_; }

  Q_SIGNALS:
    void changed();

  private:
    StateContainer& container_;
};

// A state holder: one immutable state record, replaced as a whole. Watchers connect to `changed()`
// with their widget as context, so the connection ends with the widget.
template <class S>
class Notifier : public NotifierBase {
  public:
    using State = S;
    explicit Notifier(StateContainer& container, S initial = S{})
        : NotifierBase(container), state_(std::move(initial)) {}

    const S& state() const { return state_; }

  protected:
    // Publishes only a real change; `republish` publishes an equal record too, for holders whose
    // watchers must redraw anyway.
    void setState(S next, bool republish = false) {
        if (!republish && next == state_) return;
        state_ = std::move(next);
        Q_EMIT changed();
    }
    // Replaces the record without telling the watchers, for the few changes that must stay unseen.
    void setStateSilently(S next) { state_ = std::move(next); }

  private:
    S state_;
};
