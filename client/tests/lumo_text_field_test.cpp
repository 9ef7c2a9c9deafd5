/*
 * Drives the Lumo text fields through real key clicks, clipboard pastes and mouse clicks in a
 * shown window, then checks text, validity, error messages and change callbacks. The tests cover
 * ordered validation rules and the mobile, email, password, numeric and code fields. They also
 * cover the numeric formatter called on its own, the code request button's states and countdown
 * under shortened timings, the clear button, initial text, submit on Enter, the phone number check
 * and the local captcha. Helpers build the shown window, paste through the clipboard, turn letters
 * into numeric kinds and provide a gate signal that a pending code request waits on.
 */
#include "commons/widgets/lumo_text_field.h"
#include "commons/log/tlr_logs.h"
#include "commons/timings.h"
#include "commons/utils/regexp_utils.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_local_captcha.h"
#include "commons/widgets/lumo_palette.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyleHints>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A top-level window holding one control, shown so that clicks and keys reach it as they would a user's.
template <class Field>
struct Shown {
    QWidget window;
    // Parented to window, so it is deleted together with the Shown holder.
    Field* field;

    // The arguments go first and the window last, so each field type's constructor must take its
    // parent as its final argument.
    template <class... Args>
    explicit Shown(Args&&... args) {
        auto* layout = new QVBoxLayout(&window);
        field = new Field(std::forward<Args>(args)..., &window);
        layout->addWidget(field);
        window.resize(360, 120);
        window.show();
        window.activateWindow();
        // An unexposed window only yields a warning here; the checks that depend on input then
        // fail on their own.
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
        QCoreApplication::processEvents();  // lets the field put in its initial text
    }
};

// Goes through the system clipboard and Ctrl+V so the field receives the whole text as one edit,
// unlike keyClicks, which makes one edit per character.
void paste(QLineEdit* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Each of P, N, D and Z adds one kind; other letters are ignored and repeats collapse in the set,
// so "PZN" gives three kinds and "" gives none.
QSet<NumericType> numericKinds(const QString& letters) {
    QSet<NumericType> kinds;
    for (QChar c : letters) {
        if (c == u'P') kinds.insert(NumericType::positiveInteger);
        if (c == u'N') kinds.insert(NumericType::negativeInteger);
        if (c == u'D') kinds.insert(NumericType::positiveDecimal);
        if (c == u'Z') kinds.insert(NumericType::zero);
    }
    return kinds;
}

// Opens when the test says so: stands for a code request still waiting for the service.
class Gate : public QObject {
    Q_OBJECT
  Q_SIGNALS:
    // A request coroutine that co_awaits this signal resumes only when the test emits it.
    void opened();
};

// Returns an empty string when the log cannot be opened, so a search in it simply finds nothing.
QString logText() {
    QFile file(TlrLogs::filePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

class LumoTextFieldTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void firstFailingRuleShowsItsMessage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("validator fails before the pattern") << "abc"
                                                            << "first";
        QTest::newRow("only the pattern fails") << "12"
                                                << "second";
        QTest::newRow("pattern matches anywhere in the text") << "x1234y"
                                                              << "";
        QTest::newRow("no message falls back") << "1234"
                                               << "输入格式不正确";
    }
    void firstFailingRuleShowsItsMessage() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        LumoTextFieldParams params;
        // Rules run in list order and the first failing one supplies the message. "abc" has no
        // '1', so the first rule fails. "12" passes that but holds no three digits in a row.
        // "x1234y" passes all, because the pattern is searched for rather than anchored. "1234"
        // fails only the last rule, which has no message, so the default message shows.
        params.validationRules = {
            ValidationRule{[](const QString& t) { return t.contains(u'1'); }, std::nullopt,
                           QStringLiteral("first")},
            ValidationRule{{}, QRegularExpression(QStringLiteral("[0-9]{3}")), QStringLiteral("second")},
            ValidationRule{},  // neither part: never fails
            ValidationRule{[](const QString& t) { return t != QStringLiteral("1234"); }, std::nullopt, {}},
        };
        Shown<NormalLumoTextField> shown(params);
        shown.field->setText(text);
        QCOMPARE(shown.field->isValid(), error.isEmpty());
        QCOMPARE(shown.field->errorText(), error);
        // The error label is shown exactly when there is a message, and carries the same text.
        QCOMPARE(shown.field->errorLabel()->isVisible(), !error.isEmpty());
        QCOMPARE(shown.field->errorLabel()->text(), error);
    }

    void mobileFieldFiltersTypingAndValidates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        // Typing drops non-digits and refuses any digit past the eleventh. Validity is judged
        // separately, so a full-length number starting 12 is kept but invalid, and seven digits
        // show the mobile number message.
        QTest::newRow("11 digits beginning 13") << "13812345678"
                                                << "13812345678" << true;
        QTest::newRow("11 digits beginning 12") << "12812345678"
                                                << "12812345678" << false;
        QTest::newRow("letters dropped") << "13a8b1234c5678"
                                         << "13812345678" << true;
        QTest::newRow("twelfth digit refused") << "138123456789"
                                               << "13812345678" << true;
        QTest::newRow("too short") << "1381234"
                                   << "1381234" << false;
    }
    void mobileFieldFiltersTypingAndValidates() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        Shown<MobileLumoTextField> ui(LumoTextFieldParams{});
        QTest::keyClicks(ui.field->editor(), typed);
        QCOMPARE(ui.field->text(), shown);
        QCOMPARE(ui.field->isValid(), valid);
        QCOMPARE(ui.field->errorText(), valid ? QString() : QStringLiteral("请输入有效的手机号"));
    }

    void filtersOnlyRewriteWhatTheUserEnters() {
        QList<std::pair<bool, QString>> changes;
        LumoTextFieldParams params;
        params.onChanged = [&](bool valid, const QString& text) { changes.append({valid, text}); };
        Shown<MobileLumoTextField> ui(params);
        // setText does not pass through the typing filter: the letters stay and the text is just
        // judged invalid.
        ui.field->setText(QStringLiteral("tel:138"));
        QCOMPARE(ui.field->text(), QStringLiteral("tel:138"));
        QVERIFY(!ui.field->isValid());

        // A filtered paste is one change, and the caller never sees the unfiltered text.
        ui.field->clear();
        changes.clear();
        // The paste arrives as one edit and the dashes are removed before onChanged runs. Exactly
        // one change is recorded, already valid and holding only the eleven digits.
        paste(ui.field->editor(), QStringLiteral("138-1234-5678"));
        QCOMPARE(changes, (QList<std::pair<bool, QString>>{{true, QStringLiteral("13812345678")}}));
    }

    void emailFieldKeepsAddressCharacters() {
        Shown<EmailLumoTextField> ui(LumoTextFieldParams{});
        // The space and '#' are dropped as they are typed, while letters, '@' and '.' are kept.
        QTest::keyClicks(ui.field->editor(), QStringLiteral("li lei#@exa mple.cn"));
        QCOMPARE(ui.field->text(), QStringLiteral("lilei@example.cn"));
        QVERIFY(ui.field->isValid());
        // An address with nothing after the domain name is rejected with the email message.
        ui.field->setText(QStringLiteral("lilei@example"));
        QCOMPARE(ui.field->errorText(), QStringLiteral("请输入有效的邮箱"));
    }

    void passwordStrength_data() {
        QTest::addColumn<int>("flag");  // -1 absent, 0 false, 1 true
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString weak = QStringLiteral("密码必须包含大小写字母和数字，长度为8到20位");
        // With the flag true, the text needs lower case, upper case and a digit, 8 to 20
        // characters and no space. The first three rows each miss one of these: upper case and
        // digit, the space, and the length.
        QTest::newRow("strong: eight lower-case letters") << 1 << "abcdefgh" << weak;
        QTest::newRow("strong: holds a space") << 1 << "Abc 12345" << weak;
        QTest::newRow("strong: seven characters") << 1 << "Abc1234" << weak;
        QTest::newRow("strong: lower, upper and digit") << 1 << "abcDEF12"
                                                        << "";
        QTest::newRow("strong: twenty characters") << 1 << "Abcdefghij1234567890"
                                                   << "";
        // With no flag, only an empty password is reported. With false, neither emptiness nor
        // strength is checked, yet the caller's own rule still runs.
        QTest::newRow("absent: empty") << -1 << ""
                                       << "密码不能为空";
        QTest::newRow("absent: anything else") << -1 << "a"
                                               << "";
        QTest::newRow("false: empty") << 0 << ""
                                      << "";
        QTest::newRow("false: caller's rule fails") << 0 << "123"
                                                    << "caller";
    }
    void passwordStrength() {
        QFETCH(int, flag);
        QFETCH(QString, text);
        QFETCH(QString, error);
        LumoTextFieldParams params;
        params.validationRules = {ValidationRule{[](const QString& t) { return t != QStringLiteral("123"); },
                                                 std::nullopt, QStringLiteral("caller")}};
        // Row flag -1 passes no value, 0 passes false and 1 passes true.
        Shown<PasswordLumoTextField> ui(params, flag < 0 ? std::nullopt : std::optional<bool>(flag == 1));
        // Typing then erasing one character means even the empty rows have had an edit for the
        // field to validate before the row's text is typed.
        QTest::keyClicks(ui.field->editor(), QStringLiteral("x"));
        QTest::keyClick(ui.field->editor(), Qt::Key_Backspace);
        QTest::keyClicks(ui.field->editor(), text);
        QCOMPARE(ui.field->text(), text);
        QCOMPARE(ui.field->errorText(), error);
    }

    void passwordCutsAtTwentyAndTogglesHiding() {
        Shown<PasswordLumoTextField> ui(LumoTextFieldParams{}, true);
        // Twenty-three characters are typed and the last three are refused at the twenty-character
        // limit.
        QTest::keyClicks(ui.field->editor(), QStringLiteral("Abcdefghij1234567890XYZ"));
        QCOMPARE(ui.field->text(), QStringLiteral("Abcdefghij1234567890"));
        QVERIFY(ui.field->isObscure());
        // While obscured, the editor shows one U+2022 bullet per character.
        QCOMPARE(ui.field->editor()->displayText(), QString(20, QChar(0x2022)));
        // The eye button takes no focus, so clicking it leaves the caret in the editor.
        QCOMPARE(ui.field->eyeButton()->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(ui.field->eyeButton(), Qt::LeftButton);
        QVERIFY(!ui.field->isObscure());
        QCOMPARE(ui.field->editor()->displayText(), ui.field->text());
    }

    void numericFormatter_data() {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<int>("maximum");  // -1: none
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("notice");
        // Leading zeros are stripped. A value above the maximum, or zero when zero is not an
        // allowed kind, is replaced by the maximum with a notice. A minus or point that no allowed
        // kind needs is dropped. A minus is kept only in first place. With no kinds, only
        // characters other than digits, minus and point are removed. A lone minus under a maximum
        // also becomes the maximum.
        QTest::newRow("leading zeros") << "P" << 99 << "007"
                                       << "7" << false;
        QTest::newRow("over the maximum") << "P" << 99 << "120"
                                          << "99" << true;
        QTest::newRow("zero not allowed") << "P" << 99 << "0"
                                          << "99" << true;
        QTest::newRow("minus not allowed") << "P" << 99 << "-5"
                                           << "5" << false;
        QTest::newRow("point not allowed") << "P" << 99 << "1.5"
                                           << "15" << false;
        QTest::newRow("negative keeps its minus") << "PZN" << -1 << "-012"
                                                  << "-12" << false;
        QTest::newRow("minus only first") << "PZN" << -1 << "5-"
                                          << "5" << false;
        QTest::newRow("minus zero") << "PZN" << -1 << "-0"
                                    << "-0" << false;
        QTest::newRow("other characters") << "PZ" << -1 << "1a2 3"
                                          << "123" << false;
        QTest::newRow("no kinds: only cleaned") << "" << -1 << "-0.50x"
                                                << "-0.50" << false;
        QTest::newRow("only a minus with a maximum") << "PN" << 10 << "-"
                                                     << "10" << true;
    }
    void numericFormatter() {
        QFETCH(QString, kinds);
        QFETCH(int, maximum);
        QFETCH(QString, entered);
        QFETCH(QString, shown);
        QFETCH(bool, notice);
        // A row maximum of -1 means no upper limit.
        const std::optional<int> max = maximum < 0 ? std::nullopt : std::optional<int>(maximum);

        QStringList notices;
        // The notice callback only records its text here, so the formatter's output can be checked
        // on its own.
        const NumericTextInputFormatter formatter(numericKinds(kinds), max,
                                                  [&](const QString& text) { notices.append(text); });
        // The old value is empty and the cursor stands at the end of the entered text. The cursor
        // must come back at the end of the shown text, for example 1 after "007" becomes "7".
        const TextEditValue result = formatter(TextEditValue{}, TextEditValue{entered, int(entered.size())});
        QCOMPARE(result.text, shown);
        QCOMPARE(result.cursor, int(shown.size()));
        // The notice embeds the maximum, for example 99 in the over-the-maximum row, and is raised
        // at most once per edit.
        QCOMPARE(notices,
                 notice ? QStringList{QStringLiteral("无效数值或最大值超限，将替换为最大值(%1)").arg(maximum)}
                        : QStringList{});

        // The same case then runs through a real field by pasting, where a notice turns into a
        // warning LumoNotifyWidget placed on the dialog host.
        Shown<NumericLumoTextField> ui(LumoTextFieldParams{}, numericKinds(kinds), max);
        // Hosting notices on the test window lets findChild find them; the host is cleared once
        // the window is no longer needed.
        LumoDialog::setHost(&ui.window);
        paste(ui.field->editor(), entered);
        QCOMPARE(ui.field->text(), shown);
        QCOMPARE(ui.field->editor()->cursorPosition(), int(shown.size()));
        auto* shownNotice = ui.window.findChild<LumoNotifyWidget*>();
        QCOMPARE(shownNotice != nullptr, notice);
        if (shownNotice) {
            QCOMPARE(shownNotice->text(), notices.value(0));
            QCOMPARE(shownNotice->type(), NoticeType::warning);
        }
        LumoDialog::setHost(nullptr);
    }

    void numericFieldRunsCallerFiltersFirst() {
        LumoTextFieldParams params;
        // Replaces every 'o' with '0' and keeps the cursor where it was.
        params.inputFormatters = {[](const TextEditValue&, const TextEditValue& v) {
            return TextEditValue{QString(v.text).replace(u'o', u'0'), v.cursor};
        }};
        Shown<NumericLumoTextField> ui(params, numericKinds(QStringLiteral("PZ")), std::nullopt);
        // The field holds the caller's formatter plus its own numeric one and runs the caller's
        // first. That turns "1o5" into "105" before digit filtering, rather than "15".
        QCOMPARE(ui.field->inputFormatters().size(), 2);
        paste(ui.field->editor(), QStringLiteral("1o5"));
        QCOMPARE(ui.field->text(), QStringLiteral("105"));
    }

    void codeFieldPasteKeepsDigitsOfFirstSix() {
        // The request coroutine answers true at once; this test never presses the button.
        Shown<CodeLumoTextField> ui(LumoTextFieldParams{},
                                    []() -> QCoro::Task<std::optional<bool>> { co_return true; });
        // Only the first six characters "12a456" are considered and their letter is dropped,
        // leaving five digits and the six-digit message.
        paste(ui.field->editor(), QStringLiteral("12a4567"));
        QCOMPARE(ui.field->text(), QStringLiteral("12456"));
        QCOMPARE(ui.field->errorText(), QStringLiteral("验证码必须为6位数字"));
        // Only the '7' fits, reaching six digits; the '8' is refused.
        QTest::keyClicks(ui.field->editor(), QStringLiteral("78"));
        QCOMPARE(ui.field->text(), QStringLiteral("124567"));
        QVERIFY(ui.field->isValid());
    }

    void codeRequestControl_data() {
        // Answers 0 and 1 return false and true, 2 returns no value and 3 throws. The countdown
        // starts only for true and for no value.
        QTest::addColumn<int>("answer");  // 0 false, 1 true, 2 nothing, 3 throws
        QTest::addColumn<bool>("counts");
        QTest::newRow("no code sent") << 0 << false;
        QTest::newRow("code sent") << 1 << true;
        QTest::newRow("no answer") << 2 << true;
        QTest::newRow("request fails") << 3 << false;
    }
    void codeRequestControl() {
        QFETCH(int, answer);
        QFETCH(bool, counts);
        test_support::ScopedExecutableDirectory exeDir;
        // The countdown starts at 60 but ticks every 2 ms, so it runs out well within the
        // five-second wait below.
        ScopedTimings<LumoFieldTimings> fast({60, 2});
        Gate gate;
        int requests = 0;
        // Counts each request, then holds it at the gate so the button stays in requesting until
        // the test emits opened.
        auto getCode = [&]() -> QCoro::Task<std::optional<bool>> {
            ++requests;
            co_await qCoro(&gate, &Gate::opened);
            if (answer == 3) throw std::runtime_error("connection refused");
            if (answer == 2) co_return std::nullopt;
            co_return answer == 1;
        };
        Shown<CodeLumoTextField> ui(LumoTextFieldParams{}, getCode);
        LumoCodeRequestButton* button = ui.field->requestButton();
        QCOMPARE(button->displayText(), QStringLiteral("获取验证码"));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->state(), LumoCodeRequestButton::State::requesting);
        // The second click during a pending request starts no new one.
        QTest::mouseClick(button, Qt::LeftButton);  // not pressable while waiting
        QCOMPARE(requests, 1);

        // The spy is attached after the first click, so it misses the change into requesting. In
        // the rows without a countdown, the one change it records is the return to idle.
        QSignalSpy states(button, &LumoCodeRequestButton::stateChanged);
        // Read when the countdown starts: with the shortened tick it has moved on by the next look.
        QString countdownStart;
        connect(button, &LumoCodeRequestButton::stateChanged, this, [&] {
            if (button->state() == LumoCodeRequestButton::State::counting && countdownStart.isEmpty())
                countdownStart = button->displayText();
        });
        // Resumes the waiting request; the button leaves requesting only once the coroutine has
        // run on, hence the polling check.
        Q_EMIT gate.opened();
        QTRY_VERIFY(button->state() != LumoCodeRequestButton::State::requesting);
        if (counts) {
            QCOMPARE(countdownStart, QStringLiteral("60s重新获取"));
            // Sixty 2 ms ticks end the countdown, after which the seconds left are zero and the
            // request label returns.
            QTRY_COMPARE_WITH_TIMEOUT(button->state(), LumoCodeRequestButton::State::idle, 5000);
            QCOMPARE(button->secondsLeft(), 0);
        } else {
            QCOMPARE(button->state(), LumoCodeRequestButton::State::idle);
            QCOMPARE(states.size(), 1);
        }
        QCOMPARE(button->displayText(), QStringLiteral("获取验证码"));
        // Only the throwing request leaves its exception text in the log file.
        QCOMPARE(logText().contains(QStringLiteral("connection refused")), answer == 3);

        // The control takes a new request afterwards.
        QTest::mouseClick(button, Qt::LeftButton);
        // Whatever the outcome, the button accepts a new request, which again waits at the gate.
        QCOMPARE(requests, 2);
        QCOMPARE(button->state(), LumoCodeRequestButton::State::requesting);
    }

    void countdownShowsEverySecond() {
        // A tick of a million milliseconds never fires during the test, so each step below is
        // triggered by hand.
        ScopedTimings<LumoFieldTimings> fast({3, 1000 * 1000});  // ticks driven by hand below
        Shown<CodeLumoTextField> ui(LumoTextFieldParams{},
                                    []() -> QCoro::Task<std::optional<bool>> { co_return true; });
        LumoCodeRequestButton* button = ui.field->requestButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(button->state(), LumoCodeRequestButton::State::counting);
        QStringList seen{button->displayText()};
        // The countdown's running timer is picked out as its one active QTimer child.
        QList<QTimer*> timers = button->countdown().findChildren<QTimer*>();
        auto countdown = std::find_if(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
        QVERIFY(countdown != timers.end());
        while (button->state() == LumoCodeRequestButton::State::counting) {
            // Emits the timer's timeout as if it had fired, advancing the countdown one second.
            QVERIFY(QMetaObject::invokeMethod(*countdown, "timeout"));
            seen.append(button->displayText());
        }
        // Three steps show 3s to 1s, one more shows 0s, and the next returns to the request label.
        QCOMPARE(seen, (QStringList{"3s重新获取", "2s重新获取", "1s重新获取", "0s重新获取", "获取验证码"}));
    }

    void clearButton() {
        QList<std::pair<bool, QString>> changes;
        LumoTextFieldParams params;
        params.clearIcon = LumoTextField::clearCross;
        params.validationRules = {
            ValidationRule{{}, QRegularExpression(QStringLiteral(".")), QStringLiteral("必填")}};
        params.onChanged = [&](bool valid, const QString& text) { changes.append({valid, text}); };
        Shown<NormalLumoTextField> ui(params);
        // The clear button shows only while there is text to clear.
        QVERIFY(!ui.field->clearButton()->isVisible());
        QTest::keyClicks(ui.field->editor(), QStringLiteral("ab"));
        QVERIFY(ui.field->clearButton()->isVisible());
        QCOMPARE(ui.field->clearButton()->focusPolicy(), Qt::NoFocus);

        QTest::mouseClick(ui.field->clearButton(), Qt::LeftButton);
        QCOMPARE(ui.field->text(), QString());
        QVERIFY(!ui.field->clearButton()->isVisible());
        // Clearing goes through onChanged like any edit, reporting the empty text as invalid.
        QCOMPARE(changes.last(), std::make_pair(false, QString()));
        QCOMPARE(ui.field->errorText(), QStringLiteral("必填"));

        ui.field->setText(QStringLiteral("held"));
        // A disabled field hides its clear button even while it holds text, and shows it again
        // once re-enabled.
        ui.field->setEnabled(false);
        QVERIFY(!ui.field->clearButton()->isVisible());
        ui.field->setEnabled(true);
        QVERIFY(ui.field->clearButton()->isVisible());
    }

    void disabledFieldFromParams() {
        LumoTextFieldParams params;
        params.enabled = false;
        params.clearIcon = LumoTextField::clearCross;
        params.initialText = QStringLiteral("13800000000");
        Shown<NormalLumoTextField> ui(params);
        QCOMPARE(ui.field->text(), QStringLiteral("13800000000"));
        // enabled set to false in the params disables the editor from the start, and the clear
        // button stays hidden though text is present.
        QVERIFY(!ui.field->editor()->isEnabled());
        QVERIFY(!ui.field->clearButton()->isVisible());
    }

    void initialTextCountsAsChange() {
        QList<QString> changes;
        LumoTextFieldParams params;
        params.initialText = QStringLiteral("abc");
        params.validationRules = {ValidationRule{{}, QRegularExpression(QStringLiteral("^[0-9]+$")), {}}};
        params.onChanged = [&](bool, const QString& text) { changes.append(text); };
        // Built without a parent or window and deleted by hand at the end.
        auto* field = new NormalLumoTextField(params);
        QCOMPARE(field->text(), QString());  // not before the event loop has turned
        // Polling turns the event loop, which delivers the deferred initial text as one change;
        // the text then fails the digits-only rule.
        QTRY_COMPARE(changes, QList<QString>{QStringLiteral("abc")});
        QVERIFY(!field->isValid());
        delete field;
    }

    void submitOnEnter() {
        QString submitted;
        LumoTextFieldParams params;
        params.onSubmitted = [&](const QString& text) { submitted = text; };
        Shown<NormalLumoTextField> ui(params);
        QTest::keyClicks(ui.field->editor(), QStringLiteral("go"));
        // Return hands the current text to onSubmitted.
        QTest::keyClick(ui.field->editor(), Qt::Key_Return);
        QCOMPARE(submitted, QStringLiteral("go"));
    }

    void chinaPhoneNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // Only whole strings of eleven ASCII digits pass, and only with accepted prefixes: 199 and
        // 145 pass, while 142, 154 and 179 do not. Ten or twelve digits fail, and so do a final
        // line feed and non-ASCII digits.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("142") << "14212345678" << false;
        QTest::newRow("199") << "19912345678" << true;
        QTest::newRow("145") << "14512345678" << true;
        QTest::newRow("154") << "15412345678" << false;
        QTest::newRow("179") << "17912345678" << false;
        QTest::newRow("ten digits") << "1991234567" << false;
        QTest::newRow("twelve digits") << "199123456789" << false;
        QTest::newRow("final line feed") << "19912345678\n" << false;
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("199١٢٣٤٥٦٧٨") << false;
    }
    void chinaPhoneNumber() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(RegExpUtils::chinaPhoneNumber(text), accepted);
    }

    void captchaValidation_data() {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::newRow("right code") << qint64(0) << "AB23" << int(CaptchaResult::valid);
        QTest::newRow("lower case") << qint64(1000) << "ab23" << int(CaptchaResult::valid);
        QTest::newRow("wrong code") << qint64(0) << "AB24" << int(CaptchaResult::invalidCode);
        QTest::newRow("at 600 s") << qint64(600'000) << "AB23" << int(CaptchaResult::valid);
        QTest::newRow("at 601 s, right code") << qint64(601'000) << "AB23" << int(CaptchaResult::codeExpired);
    }
    void captchaValidation() {
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, typed);
        QFETCH(int, result);
        qint64 now = 5'000;
        // The clock lambda reads now, so the test moves time by hand; every drawn code is AB23.
        CaptchaController controller(
            nullptr, [&] { return now; }, [] { return QStringLiteral("AB23"); });
        QCOMPARE(controller.validate(QStringLiteral("AB23")),
                 CaptchaResult::invalidCode);  // nothing drawn yet
        // Creating the picture widget draws the code, stamped at time 5000.
        LumoLocalCaptcha captcha(&controller);
        // The code is still accepted 600 s after it was drawn but expired at 601 s, even when
        // typed correctly; letter case does not matter.
        now += elapsedMs;
        QCOMPARE(int(controller.validate(typed)), result);
    }

    void captchaRefreshDrawsNewCodeAndHidesIt() {
        qint64 now = 0;
        QStringList codes{QStringLiteral("K7MP"), QStringLiteral("XY9Z")};
        CaptchaController controller(
            nullptr, [&] { return now; }, [&] { return codes.takeFirst(); });
        Shown<LumoLocalCaptcha> ui(&controller);
        // The captcha picture has a fixed size of 160 by 46.
        QCOMPARE(ui.field->size(), QSize(160, 46));
        const QImage first = ui.field->picture();
        QVERIFY(!first.isNull());

        now = 700'000;  // expired, then refreshed (same clock reading as nothing else moved)
        QCOMPARE(controller.validate(QStringLiteral("K7MP")), CaptchaResult::codeExpired);
        controller.refresh();
        // The list is empty, so exactly two draws took place: one when the captcha widget was
        // built and one on refresh.
        QVERIFY(codes.isEmpty());
        // The new code matches in lower case, and the replaced code no longer counts.
        QCOMPARE(controller.validate(QStringLiteral("xy9z")), CaptchaResult::valid);
        QCOMPARE(controller.validate(QStringLiteral("K7MP")), CaptchaResult::invalidCode);
        QVERIFY(ui.field->picture() != first);

        // The current code must not appear in any accessible name, description, tooltip,
        // what's-this text, status tip or window title of the window or its children.
        QList<QWidget*> widgets = ui.window.findChildren<QWidget*>();
        widgets.append(&ui.window);
        for (QWidget* w : std::as_const(widgets)) {
            for (const QString& readable : {w->accessibleName(), w->accessibleDescription(), w->toolTip(),
                                            w->whatsThis(), w->statusTip(), w->windowTitle()}) {
                QVERIFY(!readable.contains(QStringLiteral("XY9Z"), Qt::CaseInsensitive));
            }
        }
    }

    void caretIsDrawnInTheAccent() {
        // A steady caret, so that what is grabbed does not depend on the blink.
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        // The blink setting applies to the whole application, so the guard restores it even when a
        // check fails.
        auto restore = qScopeGuard([flash] { QGuiApplication::styleHints()->setCursorFlashTime(flash); });
        Shown<NormalLumoTextField> ui(LumoTextFieldParams{});
        QVERIFY(QTest::qWaitForWindowActive(&ui.window));
        QLineEdit* edit = ui.field->editor();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("ab"));

        // The caret stands right of the text: a column of the accent as high as a line of text.
        const QImage image = edit->grab().toImage();
        // Each column counts its run of pixels in the exact caret colour. Darker pixels, with
        // lightness under 0x80, count as text ink, and the column with the most caret pixels is
        // taken as the caret.
        int caretColumn = -1, caretHeight = 0, textInk = 0;
        for (int x = 0; x < image.width(); ++x) {
            int run = 0;
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c == lumo_palette::caret)
                    ++run;
                else if (c.lightness() < 0x80)
                    ++textInk;
            }
            if (run > caretHeight) {
                caretHeight = run;
                caretColumn = x;
            }
        }
        QVERIFY(textInk > 0);  // the text itself keeps its dark colour
        // The caret must be at least as tall as the font's ascent and stand right of the width of
        // "ab".
        QVERIFY2(caretHeight >= QFontMetrics(edit->font()).ascent(),
                 qPrintable(QString::number(caretHeight)));
        QVERIFY(caretColumn > QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("ab")));

        edit->clearFocus();
        QTRY_VERIFY(!edit->hasFocus());
        const QImage unfocused = edit->grab().toImage();
        // Once focus has gone, the caret's column holds no pixel of the caret colour.
        for (int y = 0; y < unfocused.height(); ++y)
            QVERIFY(unfocused.pixelColor(caretColumn, y) != lumo_palette::caret);
    }

    void captchaCodesComeFromTheAlphabet() {
        QSet<QChar> seen;
        for (int i = 0; i < 500; ++i) {
            const QString code = CaptchaController::randomCode();
            // Every code has four characters, each from the alphabet. The set of seen characters
            // must reach the alphabet's full size, so the check fails if any character never
            // appears.
            QCOMPARE(code.size(), 4);
            for (QChar c : code) {
                QVERIFY2(CaptchaController::alphabet.contains(c), qPrintable(code));
                seen.insert(c);
            }
        }
        QCOMPARE(seen.size(), CaptchaController::alphabet.size());  // 2000 draws reach all 30 characters
    }
};

QTEST_MAIN(LumoTextFieldTest)
#include "lumo_text_field_test.moc"
