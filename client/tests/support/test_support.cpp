#include "support/test_support.h"

#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/record_table.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTableView>
#include <QTest>

namespace test_support {

void DialogHostRelease::operator()(QWidget* host) const {
    LumoDialog::setHost(nullptr);
    delete host;
}

DialogHost dialogHost(QSize size) {
    DialogHost host(new QWidget);
    host->resize(size);
    host->show();
    LumoDialog::setHost(host.get());
    return host;
}

ScopedExecutableDirectory::ScopedExecutableDirectory() {
    Global::Testing::setExecutableDirectory(dir_.path());
    TlrLogs::resetForTesting();
}

ScopedExecutableDirectory::~ScopedExecutableDirectory() {
    TlrLogs::resetForTesting();
    Global::Testing::setExecutableDirectory({});
}

QWidget* clickAt(QWidget& window, QPoint pos) {
    // A user's click comes after what is already queued (a restacking of overlays, say) has run.
    QCoreApplication::processEvents();
    QWidget* target = window.childAt(pos);
    if (!target) target = &window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, pos));
    return target;
}

void missingChild(const QObject* parent, const char* type, const QString& name, const char* file, int line) {
    const QString message = QStringLiteral("no %1 named \"%2\" under %3")
                                .arg(QString::fromLatin1(type), name,
                                     parent ? QString::fromLatin1(parent->metaObject()->className())
                                            : QStringLiteral("a null parent"));
    QTest::qFail(qPrintable(message), file, line);
    throw std::runtime_error(message.toStdString());
}

bool clickWhereShown(QWidget* target, std::optional<QPoint> local) {
    // Where the user sees it: shown, and under the pointer, once what is queued has run. A busy machine
    // may need more than one turn for that (a layout, an overlay closing); a user would wait too.
    QPointer<QWidget> shown(target);
    const auto reachable = [&] {
        if (!shown || !shown->isVisible()) return false;
        QWidget* window = shown->window();
        QWidget* under = window->childAt(shown->mapTo(window, local.value_or(shown->rect().center())));
        if (!under) under = window;
        return under == shown || shown->isAncestorOf(under);
    };
    QCoreApplication::processEvents();
    for (QDeadlineTimer deadline(5000); !reachable() && !deadline.hasExpired();) QTest::qWait(10);
    if (!shown || !shown->isVisible()) return false;
    QWidget* window = target->window();
    QPointer<QWidget> reached =
        clickAt(*window, target->mapTo(window, local.value_or(target->rect().center())));
    // The click may have closed what it reached.
    return reached && (reached == target || target->isAncestorOf(reached));
}

bool clickCellButton(RecordTableView& view, const QModelIndex& index, int button) {
    QList<QRect> places = view.buttonRects(index);
    for (int pass = 0; pass < 10; ++pass) {
        QCoreApplication::processEvents();
        const QList<QRect> settled = view.buttonRects(index);
        if (settled == places) break;
        places = settled;
    }
    return button < places.size() && clickWhereShown(view.table()->viewport(), places[button].center());
}

}  // namespace test_support
