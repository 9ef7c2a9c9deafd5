#pragma once

#include <QApplication>

// The client's application object: an exception escaping a slot, a timer, painting or input ends up
// in the error guard's log instead of ending the client.
class TlrApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
