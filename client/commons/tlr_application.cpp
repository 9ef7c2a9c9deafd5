/*
 * Catches exceptions from event dispatch, reports them, and treats the event as unhandled.
 */
#include "commons/tlr_application.h"

#include "commons/async/hi_defend.h"

bool TlrApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HiDefend::reportError(std::current_exception());
        return false;
    }
}
