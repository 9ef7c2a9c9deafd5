// Start-up: from starting the process to its first window on screen, for the client and for a bare Qt
// window started the same way, in alternating runs on the same display. Each program reports the
// moment its window is exposed (TLR_STARTUP_PROBE) and ends; the first run of each is a warm-up.
// Prints figures, asserts nothing. Arguments: [runs] (default 15).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

std::optional<double> timeToWindow(const QString& program) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TLR_STARTUP_PROBE"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    std::optional<double> shown;
    while (!shown && process.waitForReadyRead(20000)) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == "exposed") {
                shown = timer.nsecsElapsed() / 1e6;
                break;
            }
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return shown;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    const QString client = QStringLiteral(TLR_CLIENT_BINARY);
    const QString bare = QStringLiteral(TLR_BARE_WINDOW_BINARY);
    timeToWindow(client);
    timeToWindow(bare);
    QList<double> clientMs;
    QList<double> bareMs;
    for (int i = 0; i < runs; ++i) {
        const auto c = timeToWindow(client);
        const auto b = timeToWindow(bare);
        if (c) clientMs << *c;
        if (b) bareMs << *b;
    }
    if (clientMs.isEmpty() || bareMs.isEmpty()) {
        std::printf("no window reported (client %lld runs, bare %lld runs)\n",
                    static_cast<long long>(clientMs.size()), static_cast<long long>(bareMs.size()));
        return 1;
    }
    const double c = median(clientMs);
    const double b = median(bareMs);
    std::printf("platform %s, %d alternating runs each\n",
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")).toLocal8Bit().constData(),
                runs);
    std::printf("client to its window: median %.1f ms (min %.1f, max %.1f)\n", c,
                *std::min_element(clientMs.cbegin(), clientMs.cend()),
                *std::max_element(clientMs.cbegin(), clientMs.cend()));
    std::printf("bare Qt window:       median %.1f ms (min %.1f, max %.1f)\n", b,
                *std::min_element(bareMs.cbegin(), bareMs.cend()),
                *std::max_element(bareMs.cbegin(), bareMs.cend()));
    std::printf("client / bare: %.2fx\n", c / b);
    return 0;
}
