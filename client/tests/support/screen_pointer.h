#pragma once

// The pointer and the keyboard as the window system drives them: an event goes to the top-level window,
// which hands it to whatever widget lies on top at that place, and what is under the pointer is asked of
// the screen (QApplication::widgetAt), never of a visibility flag.

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace screen_pointer {

// The screen asks only about what lies on it, and the offscreen platform's screen is 800 × 800 unless told
// otherwise: a test of a wider window puts `screen_pointer::useWideScreen()` into its `static void
// initMain()`, which runs before the application object exists, and gets a 1920 × 1080 screen.
inline void useWideScreen() {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
    static QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                 R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

inline QPoint inWindow(const QWidget* widget, QPoint local) {
    return widget->mapTo(widget->window(), local);
}

// The pointer comes to rest over `local` of `widget`, after what is already queued has run.
inline void moveTo(const QWidget* widget, QPoint local) {
    QPointer<QWindow> window = widget->window()->windowHandle();
    const QPoint at = inWindow(widget, local);
    QCoreApplication::processEvents();
    if (window) QTest::mouseMove(window, at);
}
inline void moveTo(const QWidget* widget) {
    moveTo(widget, widget->rect().center());
}

// The pointer comes over `widget` from the corner of its window. Qt tells widgets that the pointer entered
// them only once it knows which widget the pointer was over before, which a fresh window does not.
inline void approach(const QWidget* widget) {
    QPointer<QWindow> window = widget->window()->windowHandle();
    const QPoint at = inWindow(widget, widget->rect().center());
    QCoreApplication::processEvents();
    if (!window) return;
    QTest::mouseMove(window, QPoint(1, 1));
    QTest::mouseMove(window, at);
}

// The pointer moves to `local` of `widget` and clicks there.
inline void click(const QWidget* widget, QPoint local) {
    QPointer<QWindow> window = widget->window()->windowHandle();
    const QPoint at = inWindow(widget, local);
    moveTo(widget, local);
    if (window) QTest::mouseClick(window, Qt::LeftButton, {}, at);
}
inline void click(const QWidget* widget) {
    click(widget, widget->rect().center());
}

// A key pressed while `widget`'s window has the keyboard.
inline void key(const QWidget* widget, Qt::Key key) {
    QPointer<QWindow> window = widget->window()->windowHandle();
    QCoreApplication::processEvents();
    if (window) QTest::keyClick(window, key);
}

// What the screen shows at `local` of `widget` once what is already queued (a restacking, say) has run.
inline QWidget* under(const QWidget* widget, QPoint local) {
    const QPoint global = widget->mapToGlobal(local);
    QCoreApplication::processEvents();
    return QApplication::widgetAt(global);
}

inline bool belongsTo(const QWidget* found, const QWidget* part) {
    return found && part && (found == part || part->isAncestorOf(found));
}

// Whether the screen shows `part` (or one of its children) in the middle of `place`, a widget of it.
inline bool showsAt(const QWidget* part, const QWidget* place) {
    return place && belongsTo(under(place, place->rect().center()), part);
}

}  // namespace screen_pointer
