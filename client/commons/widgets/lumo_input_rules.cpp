/*
 * Checks field text and rewrites user edits. firstFailingRule walks ValidationRules in order. The
 * input_filters build InputFilter functions, and apply chains them so each one sees the value
 * before the edit and the previous filter's output. NumericTextInputFormatter has the same call
 * shape, so it can sit in such a chain.
 */
#include "commons/widgets/lumo_input_rules.h"

bool ValidationRule::failsFor(const QString& text) const {
    // The validator runs first. The pattern, matched anywhere in the text, is tried only when the
    // validator passes or is absent.
    if (validator && !validator(text)) return true;
    return pattern && !pattern->match(text).hasMatch();
}

std::optional<qsizetype> firstFailingRule(const QList<ValidationRule>& rules, const QString& text) {
    for (qsizetype i = 0; i < rules.size(); ++i) {
        if (rules[i].failsFor(text)) return i;
    }
    return std::nullopt;
}

namespace input_filters {

InputFilter allowOnly(std::function<bool(QChar)> keep) {
    return [keep = std::move(keep)](const TextEditValue&, const TextEditValue& value) {
        TextEditValue kept;
        kept.text.reserve(value.text.size());
        for (qsizetype i = 0; i < value.text.size(); ++i) {
            if (!keep(value.text[i])) continue;
            kept.text.append(value.text[i]);
            // The caret counts the kept characters before it: for digits, "a1b2" with the caret at
            // 3 gives "12" with the caret at 1.
            if (i < value.cursor) ++kept.cursor;
        }
        return kept;
    };
}

InputFilter digitsOnly() {
    return allowOnly([](QChar c) { return c >= u'0' && c <= u'9'; });
}

InputFilter maxLength(int limit) {
    return [limit](const TextEditValue& oldValue, const TextEditValue& value) {
        if (value.text.size() <= limit) return value;
        // With limit 4, typing into "1234" returns "1234" unchanged. Pasting "5678" after "12"
        // gives "1256", with the caret capped at 4.
        if (oldValue.text.size() == limit && oldValue.selectionCollapsed) return oldValue;
        return TextEditValue{value.text.left(limit), std::min(value.cursor, limit)};
    };
}

TextEditValue apply(const QList<InputFilter>& filters, const TextEditValue& oldValue,
                    TextEditValue newValue) {
    for (const auto& filter : filters) newValue = filter(oldValue, newValue);
    return newValue;
}

}  // namespace input_filters

NumericTextInputFormatter::NumericTextInputFormatter(QSet<NumericType> allowed, std::optional<int> maximum,
                                                     std::function<void(const QString&)> warn)
    : allowed_(std::move(allowed)), maximum_(maximum), warn_(std::move(warn)) {}

QString NumericTextInputFormatter::limitNotice(int maximum) {
    return QStringLiteral("无效数值或最大值超限，将替换为最大值(%1)").arg(maximum);
}

// The old value is ignored. Only digits, dots and a minus at index 0 are kept, and zeros before
// another digit are dropped, so "007" becomes "7" and "-00.5" becomes "-0.5". Without zero
// allowed, every leading zero goes, giving "-.5".
TextEditValue NumericTextInputFormatter::operator()(const TextEditValue&,
                                                    const TextEditValue& newValue) const {
    if (newValue.text.isEmpty()) return newValue;

    QString text;
    text.reserve(newValue.text.size());
    for (qsizetype i = 0; i < newValue.text.size(); ++i) {
        const QChar c = newValue.text[i];
        if ((c >= u'0' && c <= u'9') || c == u'.' || (c == u'-' && i == 0)) text.append(c);
    }
    static const QRegularExpression zerosBeforeDigit(QStringLiteral("^(-?)0+(?=[0-9])"));
    text.replace(zerosBeforeDigit, QStringLiteral("\\1"));

    if (!allowed_.isEmpty()) {
        if (!allowed_.contains(NumericType::negativeInteger) &&
            !allowed_.contains(NumericType::negativeDecimal)) {
            text.remove(u'-');
        }
        if (!allowed_.contains(NumericType::zero)) {
            static const QRegularExpression leadingZeros(QStringLiteral("^(-?)0+"));
            text.replace(leadingZeros, QStringLiteral("\\1"));
        }
        if (!allowed_.contains(NumericType::positiveDecimal) &&
            !allowed_.contains(NumericType::negativeDecimal)) {
            text.remove(u'.');
        }
    }

    if (maximum_) {
        bool parsed = false;
        const double number = text.toDouble(&parsed);
        // Text that does not parse, such as a lone "-", is also replaced by the maximum.
        if (!parsed || number > *maximum_) {
            if (warn_) warn_(limitNotice(*maximum_));
            text = QString::number(*maximum_);
        }
    }
    return TextEditValue{text, static_cast<int>(text.size())};
}
