#pragma once

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// What the pointer and the keyboard do to the kit's controls, sent straight to the widget so that no
// window system decides where it goes.
namespace kit_events {

inline void sendEnter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}
inline void sendLeave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}
inline void sendHover(QWidget* w, QEvent::Type type) {
    QHoverEvent e(type, QPointF(2, 2), QPointF(2, 2), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}
inline void hoverMove(QWidget* w) {
    sendHover(w, QEvent::HoverMove);
}
inline void hoverLeave(QWidget* w) {
    sendHover(w, QEvent::HoverLeave);
}

// What a user's edit of a line edit does: new text, then textEdited.
inline void userEdit(QLineEdit* field, const QString& text) {
    field->setText(text);
    Q_EMIT field->textEdited(text);
}

inline QColor pixelAt(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}

// A window with a column of controls, 40 px from its edges.
struct Window {
    QWidget root;
    QVBoxLayout* layout;
    Window() : layout(new QVBoxLayout(&root)) {
        root.resize(800, 600);
        layout->setContentsMargins(40, 40, 40, 40);
    }
    void show() {
        layout->addStretch(1);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }
};

}  // namespace kit_events
