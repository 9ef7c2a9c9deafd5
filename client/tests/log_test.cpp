/*
 * Tests for the TlrLogs client log. They check the exact text of each entry's lines, which levels
 * reach the file, when the file is started afresh and when it is added to, that every entry stays
 * whole when two threads write at once, and URL redaction. Each test that touches the file runs
 * inside a ScopedExecutableDirectory, so it starts from its own directory and its own log. The
 * test executable also serves as a second client whose start fails: main spots kFailingCopy,
 * points Global at the directory it is given, logs one error and exits with 1.
 */
#include "commons/global.h"
#include "commons/log/redact.h"
#include "commons/log/tlr_logs.h"
#include "support/test_support.h"

#include <QProcess>
#include <QTest>
#include <QThread>

using test_support::ScopedExecutableDirectory;

namespace {

// This is the flag main looks for. runFailingCopy passes it first and the directory second, so the
// child process sees argc of 3.
const char kFailingCopy[] = "--as-failing-copy";

// An unreadable or missing file gives an empty array, so the tests read a log that was never
// written as empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folders are made first, so an old log can be planted before the logger has created
// its folder. QVERIFY only returns from this helper, but the test is still marked as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Matches a timestamp such as 2024-05-28 18:02:11. It has no anchors, so it can be spliced into
// the middle of the whole-line patterns below.
const QString kTime = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");

// Another copy of the client, beside the same executable directory, whose start fails.
void runFailingCopy(const QString& executableDirectory) {
    QProcess copy;
    // Runs this same test binary, which main turns into the failing copy because of the flag.
    copy.start(QCoreApplication::applicationFilePath(), {QLatin1String(kFailingCopy), executableDirectory});
    // waitForFinished uses Qt's default wait of 30 seconds.
    QVERIFY(copy.waitForFinished());
    // 1 is what main returns after logging "could not start", so any other exit code means the
    // copy never took that branch.
    QCOMPARE(copy.exitCode(), 1);
}

// The index of each needle's first line in the log, in the order given; -1 for a missing one.
QList<int> linesOf(const QStringList& needles) {
    // The file is read again on every call, so this sees whatever the other process appended.
    const QStringList lines = QString::fromUtf8(readAll(TlrLogs::filePath())).split(QLatin1Char('\n'));
    QList<int> found;
    for (const QString& needle : needles) {
        // The first line holding the needle wins; the loop condition stops the search as soon as
        // `at` is set.
        int at = -1;
        for (int i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].contains(needle)) at = i;
        found << at;
    }
    return found;
}

}  // namespace

class LogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The level is stored as an int column and cast back to LogLevel in logLineFormat. Each
    // pattern is built as colour escape, level symbol, timestamp, bracketed tag and level, the
    // message "x", then the reset escape.
    void logLineFormat_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");  // a regular expression for the whole line
        // The '[' of the escape is escaped for the regex. The warning sign is followed by the
        // U+FE0F variation selector.
        const QString warn = QStringLiteral("\x1b\\[38;5;208m\u26A0\uFE0F ");
        QTest::newRow("warning with tag")
            << int(LogLevel::warning) << "preview"
            << warn + kTime + QStringLiteral(" \\[ preview - Level.warning \\] x\x1b\\[0m");
        // With an empty tag the brackets hold only the level, without the "tag - " part.
        QTest::newRow("warning without tag")
            << int(LogLevel::warning) << ""
            << warn + kTime + QStringLiteral(" \\[ Level.warning \\] x\x1b\\[0m");
        // The fatal symbol lies outside the Basic Multilingual Plane, so it is built from UCS-4.
        QTest::newRow("fatal") << int(LogLevel::fatal) << "t"
                               << QStringLiteral("\x1b\\[38;5;199m") + QString::fromUcs4(U"\U0001F47E") +
                                      " " + kTime + QStringLiteral(" \\[ t - Level.fatal \\] x\x1b\\[0m");
    }

    void logLineFormat() {
        QFETCH(int, level);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        ScopedExecutableDirectory exeDir;
        // The message is "x", which matches the literal x in the expected patterns.
        TlrLogs::log(QStringLiteral("x"), LogLevel(level), tag);
        const QString text = QString::fromUtf8(readAll(TlrLogs::filePath()));
        // Every entry ends with '\n'. chopped(1) drops it so that split leaves no empty last
        // element, and exactly one line means the file held nothing but this entry.
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 1);
        // The pattern is anchored with ^ and $ so it must match the whole line; the actual line is
        // printed on failure.
        QVERIFY2(
            QRegularExpression(QLatin1Char('^') + expected + QLatin1Char('$')).match(lines[0]).hasMatch(),
            qPrintable(lines[0]));
    }

    void errorEntryHasErrorLinesFramesThenHeader() {
        ScopedExecutableDirectory exeDir;
        // The stack has a blank line between its two frames; the expected output below has no
        // blank line.
        TlrLogs::error(QStringLiteral("Api Exception"), QStringLiteral("first\nsecond"),
                       QStringLiteral("#0      main (a.cpp:1)\n\n#1      start (b.cpp:2)"));
        const QStringList lines = QString::fromUtf8(readAll(TlrLogs::filePath())).chopped(1).split('\n');
        const QString red = QStringLiteral("\x1b[38;5;196m");
        const QString reset = QStringLiteral("\x1b[0m");
        // Two message lines plus two frames plus the header give 5 lines, with the header written
        // last.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], red + "first" + reset);
        QCOMPARE(lines[1], red + "second" + reset);
        // The six spaces after "#0" come out as three.
        QCOMPARE(lines[2], red + "#0   main (a.cpp:1)" + reset);
        QCOMPARE(lines[3], red + "#1   start (b.cpp:2)" + reset);
        QVERIFY(lines[4].startsWith(red + QStringLiteral("\u26D4 ")));
        QVERIFY(lines[4].endsWith(QStringLiteral(" [ Level.error ] Api Exception") + reset));
    }

    void errorWithoutStackTakesAtMostThirtyFrames() {
        // formatEntry returns the lines without writing them. With an empty stack the formatter
        // supplies frames of its own.
        const QStringList lines = TlrLogs::formatEntry("m", LogLevel::error, {}, "e", {});
        QVERIFY(lines.size() >= 2);
        // One message line, at most 30 frames and the header give at most 32 lines; at least the
        // message and the header are always there.
        QVERIFY(lines.size() <= 1 + 30 + 1);
    }

    void multiLineMessageGivesOneSymbolPerLine() {
        // Each message line becomes its own log line with its own colour and symbol, so "a\nb"
        // gives 2 lines.
        const QStringList lines = TlrLogs::formatEntry("a\nb", LogLevel::warning, {}, {}, {});
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].startsWith(QStringLiteral("\x1b[38;5;208m\u26A0\uFE0F b")));
    }

    // Trace, debug and info leave a previous run's log untouched. The first warning replaces the
    // file, and the second adds to it.
    void lowLevelsNeverTouchTheFile() {
        ScopedExecutableDirectory exeDir;
        writeFile(TlrLogs::filePath(), "previous run\n");
        TlrLogs::debug(QStringLiteral("d"));
        TlrLogs::info(QStringLiteral("i"));
        TlrLogs::log(QStringLiteral("t"), LogLevel::trace);
        QCOMPARE(readAll(TlrLogs::filePath()), QByteArray("previous run\n"));
        TlrLogs::warn(QStringLiteral("w1"));
        TlrLogs::warn(QStringLiteral("w2"));
        const QByteArray now = readAll(TlrLogs::filePath());
        QVERIFY(!now.contains("previous run"));
        QCOMPARE(now.count('\n'), 2);
    }

    void logFolderIsCreatedWhenMissing() {
        ScopedExecutableDirectory exeDir;
        // The logs folder must be absent beforehand, so the warn below has to create it.
        QVERIFY(!QFileInfo::exists(exeDir.filePath("logs")));
        TlrLogs::warn(QStringLiteral("first entry of a fresh install"));
        QVERIFY(readAll(TlrLogs::filePath()).contains("first entry of a fresh install"));
    }

    // The phone cache's thread logs while the window does; the first entries of a fresh log may race to
    // open it.
    void twoThreadsWritingLeaveEveryEntryWhole() {
        ScopedExecutableDirectory exeDir;
        // Because kEach is constexpr, the lambdas can use it without capturing it.
        constexpr int kEach = 10000;
        const auto writer = [](QChar name) {
            // QThread::create returns a new thread that nobody owns; the unique_ptrs below take
            // it.
            return QThread::create([name] {
                for (int i = 0; i < kEach; ++i) TlrLogs::warn(QStringLiteral("%1-%2-end").arg(name).arg(i));
            });
        };
        std::unique_ptr<QThread> first(writer(u'a'));
        std::unique_ptr<QThread> second(writer(u'b'));
        first->start();
        second->start();
        // Each thread gets up to two minutes for its 10000 entries.
        QVERIFY(first->wait(QDeadlineTimer(120000)));
        QVERIFY(second->wait(QDeadlineTimer(120000)));

        const QStringList lines =
            QString::fromUtf8(readAll(TlrLogs::filePath())).split(u'\n', Qt::SkipEmptyParts);
        // 20000 lines means no entry was lost or merged into another.
        QCOMPARE(lines.size(), 2 * kEach);
        // Static, so the regex is compiled once for all 20000 lines.
        static const QRegularExpression whole(
            QLatin1Char('^') + QStringLiteral("\x1b\\[38;5;208m\u26A0\uFE0F ") + kTime +
            QStringLiteral(" \\[ Level.warning \\] ([ab])-(\\d+)-end\x1b\\[0m$"));
        // next[0] counts thread a and next[1] thread b. Each captured index must equal the next
        // expected one (0, 1, 2, …), which would fail on a torn line or a reordering within one
        // thread.
        QList<int> next(2, 0);
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            // Each thread's entries in the order it wrote them.
            int& expected = next[match.captured(1) == u"a" ? 0 : 1];
            QCOMPARE(match.captured(2).toInt(), expected);
            ++expected;
        }
        // Both threads must reach 10000, so every entry was seen.
        QCOMPARE(next, QList<int>({kEach, kEach}));
    }

    // The running client's first warning replaces the old log. The failing copy then adds "could
    // not start" after it instead of replacing it, and the client's later entry follows.
    void failingSecondCopyAddsToTheRunningClientsLog() {
        ScopedExecutableDirectory exeDir;
        writeFile(TlrLogs::filePath(), "previous run\n");
        TlrLogs::warn(QStringLiteral("running client, first entry"));
        runFailingCopy(exeDir.path());
        TlrLogs::warn(QStringLiteral("running client, later entry"));
        const QList<int> at =
            linesOf({QStringLiteral("previous run"), QStringLiteral("running client, first entry"),
                     QStringLiteral("could not start"), QStringLiteral("running client, later entry")});
        // -1 means the previous run's line is gone; 0 means the client's first entry opens the
        // file.
        QCOMPARE(at[0], -1);
        QCOMPARE(at[1], 0);
        QVERIFY(at[2] > at[1]);
        QVERIFY(at[3] > at[2]);
    }

    void failingCopyAloneStartsTheLogAfresh() {
        ScopedExecutableDirectory exeDir;
        TlrLogs::warn(QStringLiteral("a client that has ended"));
        // After resetForTesting, the test expects the failing copy to find no client holding the
        // log.
        TlrLogs::resetForTesting();
        runFailingCopy(exeDir.path());
        const QList<int> at =
            linesOf({QStringLiteral("a client that has ended"), QStringLiteral("could not start")});
        // The earlier client's entry is gone, while the copy's error is in the file.
        QCOMPARE(at[0], -1);
        QVERIFY(at[1] >= 0);
    }

    void redactionStripsQueryAndUserInfo() {
        // The user info, the query and the fragment are all dropped; scheme, host and path are
        // kept.
        QCOMPARE(
            log_redact::url(QUrl("https://u:p@api.example.com/api/user/login?mobile=1&password=secret#x")),
            QStringLiteral("https://api.example.com/api/user/login"));
        const QString qtError =
            QStringLiteral("Error transferring http://127.0.0.1:9/api/x?code=1234 - server replied");
        // text finds the URL inside a longer message and strips only its query, leaving the words
        // around it.
        QCOMPARE(log_redact::text(qtError),
                 QStringLiteral("Error transferring http://127.0.0.1:9/api/x - server replied"));
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // With this flag the process acts as the failing copy and never runs the tests.
    if (argc == 3 && qstrcmp(argv[1], kFailingCopy) == 0) {
        // This is set before logging so the error goes into the parent's log directory.
        Global::Testing::setExecutableDirectory(QString::fromLocal8Bit(argv[2]));
        // Error level is used because trace, debug and info never reach the file.
        TlrLogs::error(QStringLiteral("could not start"), QStringLiteral("the settings box is in use"));
        return 1;
    }
    LogTest test;
    // Otherwise the process runs the LogTest slots as usual.
    return QTest::qExec(&test, argc, argv);
}

#include "log_test.moc"
