// Opening and closing a framed dialog through the overlay layer (what every confirmation costs) and,
// with --shot FILE, a picture of a window with a dialog frame and its buttons, a toast and a notice for
// a looks check.
#include "commons/async/hi_defend.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_divider_line.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Builds the dialog content: a centred, wrapping message above two 88×32 buttons, held in the
// middle by stretches on both sides. The caller owns the returned widget.
QWidget* confirmationBody(const QString& tag) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 24, 20, 20);
    auto* message =
        new QLabel(QStringLiteral("重启预计3分钟，重启过程中云手机内应用运行会中断，确定要重启吗？"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setFont(lumo_theme::font(14));
    column->addWidget(message);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch(1);
    auto* cancel = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal);
    cancel->setFixedSize(88, 32);
    // Both buttons close the dialog by its tag, not through a pointer; cancel passes no flag and
    // confirm passes true, and that flag is the only difference between them.
    cancel->setOnTap([tag] { LumoDialog::dismiss(tag); });
    auto* confirm = new LumoTextButton(QStringLiteral("重启"), ButtonType::primary);
    confirm->setFixedSize(88, 32);
    confirm->setOnTap([tag] { LumoDialog::dismiss(tag, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return body;
}

// Returns a builder, not a dialog, so each call of the builder makes a new box and body, and every
// open in the benchmark loop gets fresh widgets.
LumoDialog::Builder confirmation(const QString& tag) {
    return [tag] {
        return new LumoDialogBox({.title = QStringLiteral("确认重启"),
                                  .onClose = [tag] { LumoDialog::dismiss(tag); },
                                  .width = 380,
                                  .height = 225},
                                 confirmationBody(tag));
    };
}

class DialogBench : public QObject {
    Q_OBJECT
  private slots:
    void openAndDismiss() {
        // With open and fade times at zero, each iteration measures building and removing the
        // dialog rather than waiting on its animations.
        ScopedTimings<LumoDialogTimings> instant({.dialogOpenMs = 0, .fadeMs = 0});
        QWidget window;
        window.resize(1600, 900);
        window.show();
        LumoDialog::setHost(&window);
        const QString tag = QStringLiteral("deviceRestartConfirmationDialog");
        // Each iteration shows the dialog, runs the loop once, dismisses it and then runs pending
        // deferred deletions at once. This way the widgets removed through deleteLater are freed
        // inside the measured iteration instead of piling up.
        QBENCHMARK {
            HiDefend::spawn(LumoDialog::show(confirmation(tag), tag));
            QCoreApplication::processEvents();
            LumoDialog::dismiss(tag, true);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        LumoDialog::setHost(nullptr);
    }
};

int shot(const QString& file) {
    // Toast and notice durations of 60000 ms far outlast the 100 ms wait before the grab; open and
    // fade times of zero let the dialog appear without an animation.
    ScopedTimings<LumoDialogTimings> settled(
        {.toastMs = 60000, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0});
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tellura云手机"));
    window.resize(1600, 900);
    auto* page = new QWidget(&window);
    page->setGeometry(window.rect());
    // Without auto-fill, the palette's window colour is not painted behind the page.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(0xF6, 0xF7, 0xFB));
    page->setPalette(palette);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(40, 40, 40, 40);
    auto* pageRow = new QHBoxLayout;
    // Shows one enabled button of each of the three types, then a disabled primary button, so the
    // picture holds these styles side by side.
    for (auto [text, type] : {std::pair{"确认", ButtonType::primary}, std::pair{"取消", ButtonType::normal},
                              std::pair{"全部归还", ButtonType::danger}}) {
        auto* b = new LumoTextButton(QString::fromUtf8(text), type);
        b->setFixedSize(88, 32);
        pageRow->addWidget(b);
    }
    auto* disabled = new LumoTextButton(QStringLiteral("下一步"), ButtonType::primary);
    disabled->setFixedSize(88, 32);
    disabled->setEnabled(false);
    pageRow->addWidget(disabled);
    pageRow->addWidget(new LumoDividerLine({.length = 14, .vertical = true}));
    pageRow->addStretch(1);
    pageColumn->addLayout(pageRow);
    pageColumn->addWidget(new LumoDividerLine({.margin = QMargins(0, 12, 0, 12)}));
    pageColumn->addStretch(1);

    window.show();
    // Returns 2 if the window is never exposed, before any dialog is shown; a failed save returns
    // 1.
    if (!QTest::qWaitForWindowExposed(&window)) return 2;
    LumoDialog::setHost(&window);
    const QString tag = QStringLiteral("deviceRestartConfirmationDialog");
    HiDefend::spawn(LumoDialog::show(confirmation(tag), tag));
    LumoDialog::showToast(QStringLiteral("重启指令已发送"), true);
    LumoDialog::showNotify(QStringLiteral("拉取云机连接信息失败"), NoticeType::error);
    QTest::qWait(100);
    const QImage picture = window.grab().toImage();
    LumoDialog::setHost(nullptr);
    return picture.save(file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    lumo_theme::apply(app);
    const QStringList args = app.arguments();
    // Shot mode needs a file name after --shot; if --shot comes last with nothing after it, the
    // program falls through to the benchmark.
    const qsizetype at = args.indexOf(QStringLiteral("--shot"));
    if (at >= 0 && at + 1 < args.size()) return shot(args.at(at + 1));
    DialogBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "lumo_dialog_bench.moc"
