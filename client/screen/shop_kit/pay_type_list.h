#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class PayTypeTile;
class QHBoxLayout;
class StateContainer;

// The pay-type chooser of the shop pages that create orders. It serves the shop page the purchase
// state shows and keeps no choice of its own: the code lives in that page's state. The service's pay
// types when it offers any, else the built-in ones.
class PayTypeList : public QWidget {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 40;
    static constexpr int tileGap = 12;
    static constexpr int topMargin = 16;

    explicit PayTypeList(StateContainer& container, QWidget* parent = nullptr);

    QList<PayTypeTile*> tiles() const { return tiles_; }
    // The code the served page holds; 2 outside the three pages that create orders.
    int currentCode() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The served page's code setter; empty outside the three pages.
    std::function<void(int)> action() const;
    void rebuild();

    StateContainer& container_;
    QHBoxLayout* row_ = nullptr;
    QList<PayTypeTile*> tiles_;
    bool asked_ = false;
    // What the tiles were built from, so that unrelated changes of the shop state build nothing.
    QString builtFrom_;
};
