#pragma once

#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;

// Whole-number box with minus and plus buttons, bounded below by its minimum and above by its maximum.
// While the user types, the field may be empty or below the minimum; that is settled when editing ends.
class NumberWidget : public QWidget {
    Q_OBJECT
  public:
    NumberWidget(int value, int minimum, int maximum = 99999, QWidget* parent = nullptr);

    // The owner's rebuild: a value different from the previous one is shown without being reported.
    void setValue(int value);
    int current() const { return current_; }
    QLineEdit* field() const { return field_; }
    QToolButton* minusButton() const { return minus_; }
    QToolButton* plusButton() const { return plus_; }

    // An optional sign and decimal digits, or hexadecimal digits after 0x, with blanks around them.
    static std::optional<qint64> parseInteger(const QString& text);

  Q_SIGNALS:
    void changed(int value);

  private:
    void accept(qint64 n);
    void onEdited(const QString& text);
    void onEditingFinished();

    int minimum_;
    int maximum_;
    int value_;
    int current_;
    QLineEdit* field_;
    QToolButton* minus_;
    QToolButton* plus_;
};
