#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>

#include "startup.h"

// A copy of the uninstaller as far as its single-copy check, for the start-up test:
//   single_copy_probe NAME end|crash|stay
// runs the check under the application name NAME, then ends normally, is killed, or stays until its
// standard input closes. Prints "only" or "refused"; exits 0 when the check passed, 1 when it refused.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) return 2;
    QCoreApplication::setApplicationName(arguments.at(1));
    const bool only = checkSingleInstance();
    QTextStream(stdout) << (only ? "only" : "refused") << Qt::endl;
    const QString then = arguments.at(2);
    if (then == QLatin1String("crash")) std::raise(SIGKILL);
    if (then == QLatin1String("stay")) {
        QFile input;
        if (input.open(stdin, QIODevice::ReadOnly)) input.readAll();
    }
    return only ? 0 : 1;
}
