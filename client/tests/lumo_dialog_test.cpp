/*
 * Exercises LumoDialog, the layer that shows dialogs, a loading overlay, toasts, notices and a
 * progress ring over a host window, along with the widgets it draws. init builds a fresh host
 * whose whole area is a page button that counts clicks, so pageTakesClicks() tells whether an
 * overlay blocks input. track() runs a show() task in the background and records when and how it
 * ended; snapshot() lists what the layer currently shows; ToastLog records each toast as it
 * appears. Tests call the static LumoDialog functions in sequence, often within one event-loop
 * turn, then poll until the layer settles before checking.
 */
#include "commons/widgets/lumo_dialog.h"
#include "commons/async/hi_defend.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_divider_line.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using test_support::clickAt;
using test_support::runTask;

namespace {

// Collects what a show() completes with, without the test having to await it.
struct Outcome {
    // Set only after the awaited task finishes; finished with no value means the dialog ended
    // without a result, e.g. taken over or closed by a mask click.
    bool done = false;
    std::optional<QVariant> value;
};

// The shared_ptr is held by both the test and the spawned coroutine, so the Outcome outlives
// whichever ends first.
std::shared_ptr<Outcome> track(QCoro::Task<std::optional<QVariant>> task) {
    auto outcome = std::make_shared<Outcome>();
    HiDefend::spawn([](QCoro::Task<std::optional<QVariant>> t, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        o->value = co_await std::move(t);
        o->done = true;
    }(std::move(task), outcome));
    return outcome;
}

// Names the label dialog:<name> so snapshot() can find it; label("A") builds a 200×120 label named
// dialog:A, which snapshot reports as A.
LumoDialog::Builder label(const QString& name) {
    return [name] {
        auto* l = new QLabel(name);
        l->setObjectName(QStringLiteral("dialog:") + name);
        l->setFixedSize(200, 120);
        return l;
    };
}

// Alpha-blends top over an opaque colour; e.g. red (0xFF, 0x72, 0x72) at alpha 0x80 over white
// gives about (255, 184, 184).
QColor over(QColor top, QColor below) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                            top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// Tolerates 2 per channel for rounding differences between painting and over().
bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

// Every toast as it appears, so a short one is not missed between two looks; "two at once" when it
// appears while another is still up.
class ToastLog : public QObject {
  public:
    // Filters Show events for the whole application, so a toast lasting only 30 ms is still caught
    // between two checks.
    explicit ToastLog(QWidget& host) : host_(host) { qApp->installEventFilter(this); }
    QStringList shown;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        // Only toasts parented to this host are logged.
        if (auto* toast = qobject_cast<LumoToastWidget*>(watched); toast && toast->parent() == &host_) {
            // The toast being shown already counts as visible, so more than one visible means
            // another toast is still up.
            if (test_support::visible<LumoToastWidget>(host_).size() > 1)
                shown << QStringLiteral("two at once");
            shown << toast->text();
        }
        // Never consumes the event, so showing proceeds normally.
        return false;
    }

  private:
    QWidget& host_;
};

// Renders with DrawChildren only, leaving out the window background, so translucent parts blend
// over the white fill.
QImage renderOnWhite(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

}  // namespace

class LumoDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> host_;
    // Covers the whole host, so any click reaching the page is counted and any overlay that blocks
    // input stops it.
    QPushButton* page_ = nullptr;
    int pageClicks_ = 0;
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> timings_;

    // What the layer shows now: open dialogs bottom to top, then "loading" and "notice".
    QString snapshot() {
        QStringList parts;
        QList<QWidget*> entries;
        for (QObject* child : host_->children()) {
            auto* entry = qobject_cast<QWidget*>(child);
            // The page and hidden widgets are skipped, and toasts add nothing, so they never
            // appear in a snapshot.
            if (!entry || !entry->isVisible() || entry == page_) continue;
            for (QLabel* l : entry->findChildren<QLabel*>()) {
                if (l->isVisible() && l->objectName().startsWith(QStringLiteral("dialog:")))
                    parts << l->text();
            }
            // Each visible entry adds its dialog label texts, then loading if it holds the spinner
            // overlay, then notice if it is the notice itself; e.g. dialog b with loading open
            // gives b,loading.
            if (!entry->findChildren<LumoLoadingWidget*>().isEmpty()) parts << QStringLiteral("loading");
            if (qobject_cast<LumoNotifyWidget*>(entry)) parts << QStringLiteral("notice");
        }
        return parts.join(QLatin1Char(','));
    }

    bool pageTakesClicks() {
        const int before = pageClicks_;
        // Clicks 5 pixels in from the bottom-left corner, away from centred dialogs and the
        // top-centre notice; true only if exactly one click reached the page.
        clickAt(*host_, QPoint(5, host_->height() - 5));
        return pageClicks_ == before + 1;
    }

    // The builder stores the box when show() constructs it; the pointer is set on return only if
    // show runs the builder before suspending, which frameClampedToWindow checks.
    LumoDialogBox* openBox(LumoDialogBox::Options options, const QString& tag) {
        LumoDialogBox* box = nullptr;
        HiDefend::spawn(LumoDialog::show(
            [&] {
                box = new LumoDialogBox(std::move(options), new QLabel(QStringLiteral("正文")));
                return box;
            },
            tag));
        return box;
    }

  private slots:
    void init() {
        timings_ = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 30, .noticeMs = 400, .dialogOpenMs = 0, .fadeMs = 0});
        host_ = std::make_unique<QWidget>();
        host_->resize(900, 620);
        page_ = new QPushButton(QStringLiteral("page"), host_.get());
        page_->setGeometry(host_->rect());
        pageClicks_ = 0;
        connect(page_, &QPushButton::clicked, this, [this] { ++pageClicks_; });
        host_->show();
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
        LumoDialog::setHost(host_.get());
    }

    void cleanup() {
        // Clearing the host before deleting it ends every open dialog without a result.
        LumoDialog::setHost(nullptr);
        host_.reset();
        timings_.reset();
    }

    void takeoverUnderOneTag() {
        auto first = track(LumoDialog::show(label(QStringLiteral("A")), QStringLiteral("loginDialog")));
        auto second = track(LumoDialog::show(label(QStringLiteral("B")), QStringLiteral("loginDialog")));
        // A second show under the same tag replaces the first: only B remains, the first task ends
        // with no value, and the second keeps waiting while its mask blocks the page.
        QTRY_COMPARE(snapshot(), QStringLiteral("B"));
        QTRY_VERIFY(first->done);
        QVERIFY(!first->value.has_value());
        QVERIFY(!second->done);
        QVERIFY(!pageTakesClicks());

        // Dismissing the tag hands true to the waiting show and removes the mask.
        LumoDialog::dismiss(QStringLiteral("loginDialog"), true);
        QTRY_VERIFY(second->done);
        QCOMPARE(second->value, std::optional<QVariant>(true));
        QTRY_COMPARE(snapshot(), QString());
        QVERIFY(pageTakesClicks());
    }

    void aNewHostEndsOpenDialogsWithoutResult() {
        auto open = track(LumoDialog::show(label(QStringLiteral("A")), QStringLiteral("a")));
        // Changing the host, even to null, ends the open dialog without a result and clears what
        // it showed.
        LumoDialog::setHost(nullptr);
        QTRY_VERIFY(open->done);
        QVERIFY(!open->value.has_value());
        QTRY_COMPARE(snapshot(), QString());
    }

    void transitionsKeepTheRules() {
        // With real opening and fading times: a takeover and a dismiss during the opening, a loading
        // overlay closed while fading in, and toasts that fade.
        ScopedTimings<LumoDialogTimings> animated(
            {.toastMs = 30, .noticeMs = 60, .dialogOpenMs = 80, .fadeMs = 40});
        // All calls below run within one event-loop turn, while the first dialog is still opening.
        auto first = track(LumoDialog::show(label(QStringLiteral("A")), QStringLiteral("t")));
        auto second = track(LumoDialog::show(label(QStringLiteral("B")), QStringLiteral("t")));
        LumoDialog::showLoading(QStringLiteral("加载中..."));
        LumoDialog::showToast(QStringLiteral("一"));
        LumoDialog::showToast(QStringLiteral("二"));
        LumoDialog::showNotify(QStringLiteral("提示"), NoticeType::alert);
        // The loading overlay closes while it may still be fading in, and the tag is dismissed
        // with a string result during the takeover.
        LumoDialog::closeLoading();
        LumoDialog::dismiss(QStringLiteral("t"), QStringLiteral("ok"));
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(!first->value.has_value());
        QCOMPARE(second->value, std::optional<QVariant>(QStringLiteral("ok")));
        QTRY_COMPARE(snapshot(), QString());
        QTRY_COMPARE(test_support::visible<LumoToastWidget>(*host_).size(), 0);
        // Only the page may remain as a child, so every overlay widget, faded toasts included,
        // must have been deleted, not just hidden.
        QTRY_COMPARE(host_->children().size(), 1);  // only the page is left
        QVERIFY(pageTakesClicks());
    }

    void dismissPriorities_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("left");

        // As the table expects, a tagless dismiss closes the loading overlay first, then the
        // notice, then the newest dialog. A tag closes its own dialog and leaves loading up. With
        // only a loading overlay any tag closes it, but an unknown tag closes nothing when a
        // notice or only a dialog is up.
        QTest::newRow("tagless: loading before dialog") << QStringList{"dialog:a", "loading"} << ""
                                                        << "a";
        QTest::newRow("tagless: notice before dialog") << QStringList{"dialog:a", "notice"} << ""
                                                       << "a";
        QTest::newRow("tagless: loading before notice") << QStringList{"notice", "loading"} << ""
                                                        << "notice";
        QTest::newRow("tagless: newest dialog") << QStringList{"dialog:a", "dialog:b"} << ""
                                                << "a";
        QTest::newRow("tag while only loading") << QStringList{"loading"} << "anyDialog"
                                                << "";
        QTest::newRow("tag with loading and dialog") << QStringList{"dialog:a", "dialog:b", "loading"} << "a"
                                                     << "b,loading";
        QTest::newRow("tag with loading and notice") << QStringList{"notice", "loading"} << "x"
                                                     << "loading,notice";
        QTest::newRow("unknown tag") << QStringList{"dialog:a"} << "x"
                                     << "a";
    }

    void dismissPriorities() {
        QFETCH(QStringList, setup);
        QFETCH(QString, tag);
        QFETCH(QString, left);
        std::vector<std::shared_ptr<Outcome>> outcomes;
        for (const QString& step : setup) {
            if (step.startsWith(QStringLiteral("dialog:"))) {
                // Steps prefixed dialog: open a dialog tagged with its own name; dialog:a opens
                // label a under tag a.
                const QString name = step.mid(7);
                outcomes.push_back(track(LumoDialog::show(label(name), name)));
            } else if (step == QStringLiteral("loading")) {
                LumoDialog::showLoading(QStringLiteral("正在发送操作指令..."));
            } else {
                LumoDialog::showNotify(QStringLiteral("提示"), NoticeType::success);
            }
        }
        // Lets the shows settle so dismiss finds every entry in place.
        QCoreApplication::processEvents();

        // An empty tag makes the dismiss tagless; 7 is the result handed to whichever dialog
        // closes.
        LumoDialog::dismiss(tag, 7);
        QTRY_COMPARE(snapshot(), left);
        for (const auto& outcome : outcomes) {
            // A dismissed dialog hands over the result; none is left waiting on a wrong one.
            if (outcome->done) QCOMPARE(outcome->value, std::optional<QVariant>(7));
        }
    }

    void loadingClosedInTheSameTurn_data() {
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("shown");
        // All calls happen in one turn: a close or a tagless dismiss undoes a pending show, a show
        // after a close still appears, and a single close undoes two shows rather than counting
        // them.
        QTest::newRow("show, close") << QStringList{"show", "close"} << false;
        QTest::newRow("show, tagless dismiss") << QStringList{"show", "dismiss"} << false;
        QTest::newRow("show, close, show") << QStringList{"show", "close", "show"} << true;
        QTest::newRow("show twice, close") << QStringList{"show", "show", "close"} << false;
    }

    void loadingClosedInTheSameTurn() {
        QFETCH(QStringList, calls);
        QFETCH(bool, shown);
        for (const QString& call : calls) {
            if (call == QStringLiteral("show")) LumoDialog::showLoading(QStringLiteral("加载中..."));
            if (call == QStringLiteral("close")) LumoDialog::closeLoading();
            if (call == QStringLiteral("dismiss")) LumoDialog::dismiss();
        }
        // Runs deferred work first so the polled count reflects the final state.
        QCoreApplication::processEvents();
        QTRY_COMPARE(test_support::visible<LumoLoadingWidget>(*host_).size(), shown ? 1 : 0);
        // A visible loading overlay blocks the page; without one, clicks get through.
        QCOMPARE(pageTakesClicks(), !shown);
    }

    void secondLoadingReusesTheOverlay() {
        LumoDialog::showLoading(QStringLiteral("加载中..."));
        // A second call reuses the visible overlay and replaces its text, here with none.
        LumoDialog::showLoading(QString());
        QTRY_COMPARE(test_support::visible<LumoLoadingWidget>(*host_).size(), 1);
        auto* loading = test_support::visible<LumoLoadingWidget>(*host_).first();
        QVERIFY(loading->shownText().isEmpty());
        // With no text the overlay is expected to be 58 + 2 × 20 = 98 high, the 58-pixel spinner
        // plus 20 above and below.
        QCOMPARE(loading->sizeHint().height(), 58 + 2 * 20);
    }

    void toastsRunOneAfterTheOther() {
        // The log must exist before the first toast shows, so its Show event is caught.
        ToastLog log(*host_);
        LumoDialog::showToast(QStringLiteral("保存成功"), true);
        LumoDialog::showToast(QStringLiteral("请选择需允许操作的云机"));
        // A true success flag selects the success icon; at first only the first toast is visible.
        QCOMPARE(test_support::visible<LumoToastWidget>(*host_).first()->iconResource(),
                 QStringLiteral(":/icons/toast_success.svg"));
        // Toasts neither dim the window nor take input.
        QVERIFY(pageTakesClicks());
        // The second toast appears only after the first, never alongside it, since no "two at
        // once" entry is expected.
        QTRY_COMPARE(log.shown, (QStringList{"保存成功", "请选择需允许操作的云机"}));
        QTRY_COMPARE(test_support::visible<LumoToastWidget>(*host_).size(), 0);
        // Still two entries after both are gone, so neither toast was shown twice.
        QCOMPARE(log.shown.size(), 2);
    }

    void toastContent_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("success");  // -1: none
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("textShown");
        // Blank text counts as no text, so the failure toast shows only its icon; with no success
        // flag there is no icon.
        QTest::newRow("icon only") << QString() << 1 << ":/icons/toast_success.svg" << false;
        QTest::newRow("blank text, failure") << "  " << 0 << ":/icons/toast_failure.svg" << false;
        QTest::newRow("text only") << "已复制" << -1 << "" << true;
    }

    void toastContent() {
        QFETCH(QString, text);
        QFETCH(int, success);
        QFETCH(QString, icon);
        QFETCH(bool, textShown);
        LumoToastWidget toast(text, success < 0 ? std::nullopt : std::optional<bool>(success == 1));
        QCOMPARE(toast.iconResource(), icon);
        QCOMPARE(!toast.shownText().isEmpty(), textShown);
        // Whatever the content, the toast width stays between 200 and 360.
        QVERIFY(toast.sizeHint().width() >= 200 && toast.sizeHint().width() <= 360);
    }

    void longTextShrinksThenElides() {
        // Forty repeats of one sentence overflow any toast.
        const QString longText = QString(QStringLiteral("云手机批量操作失败，请稍后重试。")).repeated(40);
        LumoToastWidget toast(longText, false);
        // The toast widens to its 360 maximum, shrinks the font to 12 px and stops at 9 lines,
        // eliding the last with an ellipsis.
        QCOMPARE(toast.sizeHint().width(), 360);
        QCOMPARE(toast.shownText().font.pixelSize(), 12);
        QCOMPARE(toast.shownText().lines.size(), 9);
        QVERIFY(toast.shownText().lines.last().endsWith(QChar(0x2026)));

        LumoNotifyWidget notice(longText, NoticeType::error);
        // A notice with the same text keeps 2 lines and at most 360 plus 16 on each side, i.e. 392
        // wide.
        QCOMPARE(notice.shownText().lines.size(), 2);
        QVERIFY(notice.sizeHint().width() <= 360 + 2 * 16);
    }

    void newerNoticeReplacesAndRestarts() {
        LumoDialog::showNotify(QStringLiteral("操作成功"), NoticeType::success);
        QCOMPARE(test_support::visible<LumoNotifyWidget>(*host_).size(), 1);
        auto* notice = test_support::visible<LumoNotifyWidget>(*host_).first();
        // The close timer is found by its objectName and is already running once the notice shows.
        auto* timer = notice->findChild<QTimer*>(QStringLiteral("lumoNoticeCloseTimer"));
        QVERIFY(timer && timer->isActive());
        // With the 400 ms notice time, waiting until less than 200 ms remain makes a restart
        // measurable.
        QTRY_VERIFY(timer->remainingTime() < 200);

        LumoDialog::showNotify(QStringLiteral("余额不足"), NoticeType::warning);
        QCOMPARE(test_support::visible<LumoNotifyWidget>(*host_).size(), 1);
        // The same widget is reused, with its text and glow colour updated for a warning.
        QCOMPARE(test_support::visible<LumoNotifyWidget>(*host_).first(), notice);
        QCOMPARE(notice->text(), QStringLiteral("余额不足"));
        QCOMPARE(notice->glowColor(), QColor(0xFF, 0xC0, 0x01));
        QVERIFY2(timer->remainingTime() > 200, "the newer notice restarts the time");
        // Top centre, and input passes through.
        QCOMPARE(notice->geometry().top(), 0);
        // Centred within 1 pixel to allow for integer rounding of odd widths.
        QVERIFY(qAbs(notice->geometry().center().x() - host_->width() / 2) <= 1);
        QVERIFY(pageTakesClicks());
        // The notice closes once the restarted time runs out.
        QTRY_COMPARE(test_support::visible<LumoNotifyWidget>(*host_).size(), 0);
    }

    void progressUpdatesOneDialog() {
        LumoDialog::showProgress(0.5);
        QTRY_COMPARE(test_support::visible<LumoProgressIndicator>(*host_).size(), 1);
        auto* ring = test_support::visible<LumoProgressIndicator>(*host_).first();
        // Progress shows as a percentage with two decimals: 0.5 gives 50.00%, 0.125 gives 12.50%.
        QCOMPARE(ring->text(), QStringLiteral("50.00%"));

        // A second call updates the same ring instead of adding another.
        LumoDialog::showProgress(0.75);
        QCOMPARE(test_support::visible<LumoProgressIndicator>(*host_).size(), 1);
        QCOMPARE(test_support::visible<LumoProgressIndicator>(*host_).first(), ring);
        QCOMPARE(ring->text(), QStringLiteral("75.00%"));
        QCOMPARE(LumoProgressIndicator::percentText(0.125), QStringLiteral("12.50%"));

        // The progress ring closes on a click beside it.
        clickAt(*host_, QPoint(5, 5));
        // A click at the host corner, outside the ring, closes it.
        QTRY_COMPARE(test_support::visible<LumoProgressIndicator>(*host_).size(), 0);
    }

    void maskClickClosesOnlyWhenAllowed() {
        auto kept = track(LumoDialog::show(label(QStringLiteral("kept")), QStringLiteral("kept")));
        auto loose = track(
            LumoDialog::show(label(QStringLiteral("loose")), QStringLiteral("daemonPlanConfigApp"), true));
        clickAt(*host_, QPoint(5, 5));
        QTRY_VERIFY(loose->done);
        QVERIFY(!loose->value.has_value());
        QCOMPARE(snapshot(), QStringLiteral("kept"));
        // A click on the dialog itself is not a click on the mask.
        auto* content = host_->findChild<QLabel*>(QStringLiteral("dialog:kept"));
        // A click inside kept's content is not a mask click, and a mask click with only kept open
        // does nothing either.
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(10, 10));
        clickAt(*host_, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(!kept->done);
        QCOMPARE(snapshot(), QStringLiteral("kept"));
    }

    void frameClampedToWindow_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("expected");
        // Widths are capped at the window width minus 80 and heights at the height minus 40: 1000
        // in 900 gives 820, 600 in 620 gives 580, and a fitting box is unchanged.
        QTest::newRow("1000 wide in a 900 window") << QSize(1000, 600) << QSize(900, 900) << QSize(820, 600);
        QTest::newRow("600 high in a 620 window") << QSize(380, 600) << QSize(900, 620) << QSize(380, 580);
        QTest::newRow("fits") << QSize(380, 225) << QSize(900, 620) << QSize(380, 225);
    }

    void frameClampedToWindow() {
        QFETCH(QSize, wanted);
        QFETCH(QSize, window);
        QFETCH(QSize, expected);
        host_->resize(window);
        LumoDialogBox* box =
            openBox({.title = QStringLiteral("确认重启"), .width = wanted.width(), .height = wanted.height()},
                    QStringLiteral("deviceRestartConfirmationDialog"));
        QVERIFY(box);
        // Polled because sizing settles after layout; the box centre must then equal the host
        // centre.
        QTRY_COMPARE(box->size(), expected);
        QCOMPARE(box->mapTo(host_.get(), box->rect().center()), QRect(QPoint(), window).center());

        // The frame follows the window.
        host_->resize(1600, 900);
        // A 1600×900 window caps at 1520×860, larger than every wanted size, and returning to the
        // old size clamps again.
        QTRY_COMPARE(box->size(), wanted.boundedTo(QSize(1520, 860)));
        host_->resize(window);
        QTRY_COMPARE(box->size(), expected);
    }

    void headerRules() {
        bool closed = false;
        LumoDialogBox noHeader(
            {.title = QStringLiteral("标题"), .headerHeight = 0, .onClose = [&] { closed = true; }});
        // Without a header there is neither a title nor a close cross, whatever onClose says.
        QVERIFY(noHeader.shownTitle().isEmpty());
        QVERIFY(!noHeader.closeButton());

        LumoDialogBox longTitle(
            {.title = QStringLiteral("您选择了多台云手机批量重启预计3分钟重启过程中云手机内应用运行会中断"),
             .width = 260,
             .height = 200});
        longTitle.resize(260, 200);
        // The title is elided with U+2026 so it fits within the box's 260-pixel width.
        QVERIFY(longTitle.shownTitle().endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(longTitle.font()).horizontalAdvance(longTitle.shownTitle()) < 260);
    }

    void closeCross() {
        // Without onClose the cross does nothing.
        LumoDialogBox* silent = openBox({.title = QStringLiteral("提示")}, QStringLiteral("silentDialog"));
        QTRY_VERIFY(silent->closeButton()->isVisible());
        // The cross's right edge is 10 pixels from the box's last column, and its top is 10 pixels
        // down.
        QCOMPARE(silent->closeButton()->geometry().topRight(), QPoint(silent->width() - 1 - 10, 10));
        QTest::mouseClick(silent->closeButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Without onClose the click leaves the box open.
        QVERIFY(silent->isVisible());

        // With onClose dismissing its tag, the opener gets no result.
        std::optional<std::optional<QVariant>> result;
        // result is captured by reference: the outer optional marks completion, and the inner
        // stays empty when no result comes.
        HiDefend::spawn([](std::optional<std::optional<QVariant>>& out) -> QCoro::Task<> {
            out = co_await LumoDialog::show(
                [] {
                    return new LumoDialogBox({.title = QStringLiteral("提示"), .onClose = [] {
                                                  LumoDialog::dismiss(QStringLiteral("closingDialog"));
                                              }});
                },
                QStringLiteral("closingDialog"));
        }(result));
        LumoDialogBox* closing = nullptr;
        // value(1) returns null until a second box exists, so the poll also waits for it to be
        // created.
        QTRY_VERIFY((closing = host_->findChildren<LumoDialogBox*>().value(1)) && closing->isVisible());
        QTest::mouseClick(closing->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
        // Only the dismissed tag closes; the silent box is untouched.
        QVERIFY(silent->isVisible());
    }

    void buttonColours_data() {
        QTest::addColumn<ButtonType>("type");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("label");
        // Disabled primary and danger colours are their idle colours at alpha 0x80; a disabled
        // normal button takes a light grey fill and a grey label.
        const QColor blue(0x26, 0x6E, 0xFE), halfBlue(0x26, 0x6E, 0xFE, 0x80), red(0xFF, 0x72, 0x72),
            halfRed(0xFF, 0x72, 0x72, 0x80), grey(0xE6, 0xE6, 0xE6);
        QTest::newRow("primary idle")
            << ButtonType::primary << false << false << blue << blue << QColor(Qt::white);
        QTest::newRow("primary hover") << ButtonType::primary << true << false << QColor(0x00, 0x4C, 0xE3)
                                       << QColor(0x00, 0x4C, 0xE3) << QColor(Qt::white);
        QTest::newRow("primary disabled, hovered")
            << ButtonType::primary << true << true << halfBlue << halfBlue << QColor(Qt::white);
        QTest::newRow("normal idle") << ButtonType::normal << false << false << QColor(Qt::white) << grey
                                     << QColor(0x33, 0x33, 0x33);
        QTest::newRow("normal hover")
            << ButtonType::normal << true << false << QColor(Qt::white) << grey << blue;
        QTest::newRow("normal disabled, hovered")
            << ButtonType::normal << true << true << QColor(0xF5, 0xF5, 0xF5) << grey
            << QColor(0x99, 0x99, 0x99);
        QTest::newRow("danger idle") << ButtonType::danger << false << false << QColor(0xFF, 0xE3, 0xE3)
                                     << red << red;
        QTest::newRow("danger hover")
            << ButtonType::danger << true << false << red << red << QColor(Qt::white);
        QTest::newRow("danger disabled")
            << ButtonType::danger << false << true << halfRed << halfRed << QColor(Qt::white);
    }

    void buttonColours() {
        QFETCH(ButtonType, type);
        QFETCH(bool, hover);
        QFETCH(bool, disabled);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        QFETCH(QColor, label);

        // Starts with the pointer away, so no hover carries over into the new button.
        QTest::mouseMove(host_.get(), QPoint(10, 10));
        auto* button = new LumoTextButton(QStringLiteral("确认"), type, host_.get());
        button->setGeometry(100, 100, 88, 32);
        button->show();
        QVERIFY(!button->isHovering());
        if (hover) {
            QTest::mouseMove(button, button->rect().center());
            QTRY_VERIFY(button->isHovering());
        }
        // Applied after hovering, so the disabled rows show that disabling wins over hover.
        button->setEnabled(!disabled);
        const LumoTextButton::Colors colors = button->currentColors();
        QCOMPARE(colors.fill.rgba(), fill.rgba());
        QCOMPARE(colors.border.rgba(), border.rgba());
        QCOMPARE(colors.label.rgba(), label.rgba());
        // The painted fill at (10, 16) is compared with its blend over white, e.g.
        // half-transparent blue gives about (146, 182, 254).
        QVERIFY2(near(renderOnWhite(*button).pixelColor(10, 16), over(fill, Qt::white)),
                 "the fill as painted");
    }

    void normalButtonLabelFollowsThePointer() {
        QTest::mouseMove(host_.get(), QPoint(10, 10));
        auto* button = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal, host_.get());
        button->setGeometry(100, 100, 88, 32);
        button->show();
        // The label is dark grey at rest, accent blue under the pointer, and dark grey again once
        // the pointer leaves.
        QCOMPARE(button->currentColors().label, QColor(0x33, 0x33, 0x33));
        QTest::mouseMove(button, button->rect().center());
        QTRY_COMPARE(button->currentColors().label, QColor(0x26, 0x6E, 0xFE));
        QTest::mouseMove(host_.get(), QPoint(10, 10));
        QTRY_COMPARE(button->currentColors().label, QColor(0x33, 0x33, 0x33));
    }

    void buttonPresses() {
        int taps = 0, asyncTaps = 0;
        auto* both = new LumoTextButton(QStringLiteral("确定"), ButtonType::primary, host_.get());
        both->setOnTap([&] { ++taps; });
        both->setOnTapAsync([&]() -> QCoro::Task<> {
            ++asyncTaps;
            co_return;
        });
        both->setGeometry(0, 0, 88, 32);
        both->show();
        // With both tap callbacks set, only the synchronous one runs.
        QTest::mouseClick(both, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(asyncTaps, 0);

        both->setEnabled(false);
        // While disabled, no callback runs.
        QTest::mouseClick(both, Qt::LeftButton);
        QCOMPARE(taps, 1);

        // Two quick presses start the asynchronous tap twice, the first still running.
        int started = 0;
        auto* async = new LumoTextButton(QStringLiteral("登录"), ButtonType::primary, host_.get());
        async->setOnTapAsync([&]() -> QCoro::Task<> {
            ++started;
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        });
        async->setGeometry(0, 40, 88, 32);
        async->show();
        // Each click starts a new run while the previous one is still sleeping.
        QTest::mouseClick(async, Qt::LeftButton);
        QTest::mouseClick(async, Qt::LeftButton);
        QCOMPARE(started, 2);
        QCOMPARE(async->height(), 40);
    }

    void verticalDivider() {
        LumoDividerLine line({.length = 14, .vertical = true});
        QCOMPARE(line.sizeHint(), QSize(1, 14));
        line.resize(5, 20);
        // A 5×20 widget still draws a 1×14 line from its top-left corner.
        QCOMPARE(line.lineRect(), QRect(0, 0, 1, 14));
        const QImage image = renderOnWhite(line);
        QCOMPARE(image.pixelColor(0, 13), QColor(0xF4, 0xF3, 0xF8));
        QCOMPARE(image.pixelColor(0, 14), QColor(Qt::white));
        QCOMPARE(image.pixelColor(1, 0), QColor(Qt::white));
    }

    void rotatingIconTurnsOnlyOnScreen() {
        auto* icon = new LumoRotatingSvg(host_.get());
        // Fixed at 58×58; turning follows visibility.
        QCOMPARE(icon->size(), QSize(58, 58));
        icon->show();
        QVERIFY(icon->isTurning());
        icon->hide();
        QVERIFY(!icon->isTurning());
    }
};

QTEST_MAIN(LumoDialogTest)
#include "lumo_dialog_test.moc"
