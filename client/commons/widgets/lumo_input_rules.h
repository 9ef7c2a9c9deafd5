#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// One check of a text field. A field shows the message of the first failing rule of its ordered list.
struct ValidationRule {
    std::function<bool(const QString&)> validator;
    std::optional<QRegularExpression> pattern;
    QString message;

    // Fails when the validator answers false or the pattern finds no match anywhere in the text; a rule
    // with neither never fails.
    bool failsFor(const QString& text) const;
};

// The index of the first rule that fails for the text, or nothing when all pass.
std::optional<qsizetype> firstFailingRule(const QList<ValidationRule>& rules, const QString& text);

// A text together with the caret position, as one user edit leaves it.
struct TextEditValue {
    QString text;
    int cursor = 0;
    bool selectionCollapsed = true;  // false: the edit replaces a selection
    bool operator==(const TextEditValue&) const = default;
};

// Rewrites a user edit (the value before it, the value it produced) into the value to show. Filters
// run only on what the user types or pastes; text set by the program bypasses them.
using InputFilter =
    std::function<TextEditValue(const TextEditValue& oldValue, const TextEditValue& newValue)>;

namespace input_filters {

// Keeps only the characters for which the predicate holds; the caret stays after the same kept text.
InputFilter allowOnly(std::function<bool(QChar)> keep);
// Digits 0 to 9 only.
InputFilter digitsOnly();
// At most that many characters. An edit that would grow a text already at the limit (with nothing
// selected) is refused as a whole, so a character typed into a full field does not push out the last.
InputFilter maxLength(int limit);

// Runs the filters in order, each on the result of the one before.
TextEditValue apply(const QList<InputFilter>& filters, const TextEditValue& oldValue, TextEditValue newValue);

}  // namespace input_filters

enum class NumericType { positiveInteger, negativeInteger, positiveDecimal, negativeDecimal, zero };

// Cleans numeric input as it is typed and, with a maximum, replaces what is unusable or too large by
// the maximum, telling the user through the warning callback.
class NumericTextInputFormatter {
  public:
    NumericTextInputFormatter(QSet<NumericType> allowed, std::optional<int> maximum,
                              std::function<void(const QString&)> warn = {});

    TextEditValue operator()(const TextEditValue& oldValue, const TextEditValue& newValue) const;

    static QString limitNotice(int maximum);

  private:
    QSet<NumericType> allowed_;
    std::optional<int> maximum_;
    std::function<void(const QString&)> warn_;
};
