#pragma once

#include <QAbstractButton>

#include <optional>

// The tri-state box over a list of phones: ticked, clear, or mixed (none). The owner sets the value
// from the list and handles clicks; a click does not change the value by itself.
class ListTickBox : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ListTickBox(QWidget* parent = nullptr);
    void setValue(std::optional<bool> value);
    std::optional<bool> value() const { return value_; }
    // A grey square without action, for a list without phones to tick.
    void setInert(bool inert);
    QSize sizeHint() const override { return {18, 18}; }

    // Ticked when every one of a non-empty list is chosen, clear when none is, mixed otherwise.
    static std::optional<bool> valueFor(qsizetype chosen, qsizetype total);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    friend class GroupTreeTest;

    std::optional<bool> value_ = false;
    bool inert_ = false;
};
