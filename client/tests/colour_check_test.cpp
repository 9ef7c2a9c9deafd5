#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The source check that keeps colours in the palette headers: what it reports and what it leaves alone,
// run on a small source tree of its own.
class ColourCheckTest : public QObject {
    Q_OBJECT

    struct Outcome {
        // -1 stays as the result when the checker times out or does not exit normally, so no
        // expected code of 0 or 1 can match by accident.
        int exitCode = -1;
        QString report;
    };

    // The script path comes from the build, relative to the test binary's folder. The tree root is
    // its single argument. The report is read from stderr.
    static Outcome check(const QString& root) {
        QProcess process;
        process.start(
            QStringLiteral("python3"),
            {QCoreApplication::applicationDirPath() + QStringLiteral("/" TLR_COLOUR_CHECK_FROM_BIN), root});
        // A run longer than 60 seconds gives the default Outcome: exit code -1 and an empty
        // report.
        if (!process.waitForFinished(60000)) return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    static void write(const QString& root, const QString& path, const QString& text) {
        // Parent folders are created first so a row can name any nested path under the root.
        QVERIFY(QDir(root).mkpath(QFileInfo(path).path()));
        QFile file(root + QLatin1Char('/') + path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

  private Q_SLOTS:
    void oneLine_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reported");
        // Most rows use one ordinary screen source, where any spelt colour must be reported.
        const QString screen = QStringLiteral("client/screen/x/page.cpp");
        const auto row = [&](const char* name, const QString& path, const char* line, bool reported) {
            QTest::newRow(name) << path << QString::fromUtf8(line) << reported;
        };
        row("style sheet colour", screen, "w->setStyleSheet(u\"color:#266EFE;\"_s);", true);
        row("lower case, rich text", screen, "u\"<span style='color:#266efe'>%1</span>\"_s", true);
        row("with alpha", screen, "u\"background:#80266EFE;\"_s", true);
        row("hex channels", screen, "label(text, 14, false, QColor(0x99, 0x99, 0x99));", true);
        row("rgb number", screen, "return {text, QColor(0x00BE32)};", true);
        row("rgb number from", screen, "c = QColor::fromRgb(0x266EFE);", true);
        row("argb constant", screen, "constexpr QRgb kRed = 0xFFFF0000;", true);
        row("argb outside a palette", screen, "const QColor kName = lumo_palette::argb(0xff333333u);", true);
        // A header outside a palette header is reported like a source file.
        row("header", QStringLiteral("client/provider/y.h"), "inline constexpr QColor c = argb(0xFF00AFFF);",
            true);
        row("uninstaller", QStringLiteral("uninstaller/tools/draw.cpp"),
            "p.setPen(QColor(0xD8, 0xD8, 0xD8));", true);

        // The rows from here on must pass. Object-name selectors and hex digits that do not form a
        // colour-sized number are not colours, and palette headers, tests, other top-level folders
        // and non-source files are outside the check.
        row("object name", screen, "u\"#deviceTabStrip { background: %1; }\"_s", false);
        row("object name of hex letters", screen, "u\"QFrame#addCustom{border:none;}\"_s", false);
        row("include", screen, "#include \"screen/x/page.h\"", false);
        row("short hex", screen, "if (c.unicode() > 0x7F) return;", false);
        row("longer hex number", screen, "constexpr quint64 kSeed = 0x9E3779B97F4A7C15ull;", false);
        row("token", screen, "painter.setPen(device_palette::text);", false);
        row("palette header", QStringLiteral("client/screen/x/x_palette.h"),
            "inline constexpr QColor accent = argb(0xFF266EFE);", false);
        row("test", QStringLiteral("client/tests/page_test.cpp"), "QCOMPARE(c, QColor(0x26, 0x6E, 0xFE));",
            false);
        row("other folder", QStringLiteral("standins/service/png.cpp"), "c = 0xEDB88320u ^ (c >> 1);", false);
        row("not a source", QStringLiteral("client/assets/icon.svg"), "<path fill=\"#266EFE\"/>", false);
    }
    void oneLine() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QFETCH(bool, reported);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // A clean main.cpp gives the tree a second file, so a pass means the checker read the tree
        // and found nothing.
        write(root.path(), QStringLiteral("client/main.cpp"), QStringLiteral("int main() { return 0; }\n"));
        write(root.path(), path, QStringLiteral("// first line\n") + line + QLatin1Char('\n'));

        const Outcome outcome = check(root.path());
        // Exit code 1 means at least one finding, and 0 means none.
        QCOMPARE(outcome.exitCode, reported ? 1 : 0);
        QCOMPARE(outcome.report.contains(path + QStringLiteral(":2: ")), reported);
        QVERIFY(!outcome.report.contains(QStringLiteral(":1: ")));
    }

    // Decimal channels, rgb() in style sheets and Qt's named colours are spelt colours too: reported in a
    // source, allowed in a palette header.
    void decimalAndNamed_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reported");
        const auto row = [](const char* name, const char* line, bool reported) {
            QTest::newRow(name) << QString::fromUtf8(line) << reported;
        };
        // Decimal-channel and rgb() rows must be reported when spelt out. Rows built from
        // variables or %-placeholders are allowed, since no value is written.
        row("decimal channels", "p.setPen(QColor(255, 0, 0));", true);
        row("decimal channels with alpha", "p.setBrush(QColor(0,0,0,40));", true);
        row("from decimal channels", "c = QColor::fromRgb(18, 171, 52);", true);
        row("qRgb", "image.fill(qRgb(18, 171, 52));", true);
        row("qRgba", "image.setPixel(0, 0, qRgba(18, 171, 52, 128));", true);
        row("rgb in a style sheet", "w->setStyleSheet(u\"color:rgb(18,171,52);\"_s);", true);
        row("rgba in a style sheet", "u\"QFrame { background: rgba(0, 0, 0, 40); }\"_s", true);
        row("global colour spelt in full", "p.setPen(Qt::GlobalColor::red);", true);
        // Each Qt colour name gets its own row, titled by the line itself.
        for (const char* name : {"white", "black", "red", "darkRed", "green", "darkGreen", "blue", "darkBlue",
                                 "cyan", "darkCyan", "magenta", "darkMagenta", "yellow", "darkYellow", "gray",
                                 "darkGray", "lightGray"}) {
            const QByteArray line = "painter.setBrush(Qt::" + QByteArray(name) + ");";
            row(line.constData(), line.constData(), true);
        }

        // transparent, color0 and color1 are allowed, as are other Qt:: names that are not
        // colours.
        row("transparent", "pixmap.fill(Qt::transparent);", false);
        row("bitmap colours", "mask.fill(Qt::color0); painter.setPen(Qt::color1);", false);
        row("other Qt names", "painter.setPen(Qt::NoPen); label->setTextFormat(Qt::RichText);", false);
        row("channels from variables", "QColor(red, green, blue, 40)", false);
        row("rgba filled in", "u\"rgba(%1,%2,%3,%4)\"_s.arg(c.red())", false);
    }
    void decimalAndNamed() {
        QFETCH(QString, line);
        QFETCH(bool, reported);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString source = QStringLiteral("client/screen/x/page.cpp");
        const QString palette = QStringLiteral("client/screen/x/x_palette.h");
        // The same line goes into a source and a palette header in one tree. The source is
        // reported when the line holds a colour, while the palette header never appears in the
        // report.
        write(root.path(), source, QStringLiteral("// first line\n") + line + QLatin1Char('\n'));
        write(root.path(), palette, QStringLiteral("// first line\n") + line + QLatin1Char('\n'));

        const Outcome outcome = check(root.path());
        QCOMPARE(outcome.exitCode, reported ? 1 : 0);
        QCOMPARE(outcome.report.contains(source + QStringLiteral(":2: ")), reported);
        QVERIFY(!outcome.report.contains(palette));
    }

    // A colour value is spelt once among a program's palette headers; other names alias that token. Every
    // place of a value spelt twice is listed.
    void paletteValueOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("places");
        const QString area = QStringLiteral("client/screen/x/x_palette.h");
        const QStringList both{QStringLiteral("client/commons/widgets/lumo_palette.h:2"),
                               area + QStringLiteral(":2")};
        const auto row = [&](const char* name, const QString& path, const char* line,
                             const QStringList& places) {
            QTest::newRow(name) << path << QString::fromUtf8(line) << places;
        };
        row("the kit's value again", area, "inline constexpr QColor link = argb(0xFF266EFE);", both);
        // Hex 0x26, 0x6E, 0xFE is decimal 38, 110, 254, so each of these rows respells the kit's
        // accent value and both headers are listed.
        row("as channels", area, "inline constexpr QColor link(0x26, 0x6E, 0xFE);", both);
        row("in a style sheet", area, "return u\"QLabel { color: #266efe; }\"_s;", both);
        row("as decimal channels", area, "inline constexpr QColor link(38, 110, 254);", both);
        row("as qRgb", area, "inline constexpr QRgb link = qRgb(0x26, 0x6E, 0xFE);", both);
        // A Qt name and an argb value naming the same colour in one line count as a repeat within
        // that header alone.
        row("a Qt name and its value", area, "inline const QColor a = Qt::gray, b = argb(0xFFA0A0A4);",
            {area + QStringLiteral(":2")});
        row("twice in one line", area, "inline constexpr QColor a = argb(0xFF00BE32), b = argb(0xFF00BE32);",
            {area + QStringLiteral(":2")});
        // These rows list nothing: an alias names the kit's token, a different alpha makes another
        // value, a comment is ignored, and the uninstaller's palette and a palette under tests are
        // outside the rule.
        row("alias", area, "inline constexpr QColor link = lumo_palette::accent;", {});
        row("another alpha", area, "inline constexpr QColor veil = argb(0xCC266EFE);", {});
        row("in a comment", area,
            "inline constexpr QColor link = lumo_palette::accent;  // was argb(0xFF266EFE)", {});
        row("the uninstaller's own", QStringLiteral("uninstaller/uninstaller_palette.h"),
            "inline constexpr QColor blue(0x26, 0x6E, 0xFE);", {});
        row("a test's palette", QStringLiteral("client/tests/x_palette.h"),
            "inline constexpr QColor link = argb(0xFF266EFE);", {});
    }
    void paletteValueOnce() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QFETCH(QStringList, places);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        write(root.path(), QStringLiteral("client/commons/widgets/lumo_palette.h"),
              QStringLiteral("// first line\ninline constexpr QColor accent = argb(0xFF266EFE);\n"));
        write(root.path(), path, QStringLiteral("// first line\n") + line + QLatin1Char('\n'));

        const Outcome outcome = check(root.path());
        // An empty list of places means a pass, and any place means exit code 1.
        QCOMPARE(outcome.exitCode, places.isEmpty() ? 0 : 1);
        QStringList found;
        const QRegularExpression place(QStringLiteral("^(\\S+:\\d+): "));
        for (const QString& entry : outcome.report.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (const auto match = place.match(entry); match.hasMatch()) found << match.captured(1);
        // A place may appear on several report lines, so duplicates are removed and the rest
        // sorted before the comparison.
        found.removeDuplicates();
        found.sort();
        QCOMPARE(found, places);
    }

    // The uninstaller's style sheets cannot name tokens: their colours must be values its palette spells.
    void styleSheetColour_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reported");
        const auto row = [](const char* name, const char* line, bool reported) {
            QTest::newRow(name) << QString::fromUtf8(line) << reported;
        };
        row("palette colour", "QLabel#title { color: #2B7BFF; }", false);
        row("lower case", "QPushButton { border: 1px solid #2b7bff; }", false);
        row("rgba of the palette", "QPushButton:hover { background: rgba(255, 255, 255, 40); }", false);
        row("rgb of the palette", "QLabel { color: rgb(43, 123, 255); }", false);
        row("object name of hex letters", "QLabel#fab, QLabel#add { border: none; }", false);
        row("in a comment", "/* was #123456 */ QLabel { border: none; }", false);
        // A value that differs in one channel from the palette, an alpha of 60, the three-digit
        // short form, a fractional alpha and the client's accent are all reported.
        row("unknown colour", "QLabel#title { color: #2B7BFE; }", true);
        row("unknown alpha", "QPushButton:hover { background: rgba(255, 255, 255, 60); }", true);
        row("short form", "QLabel { color: #FFF; }", true);
        row("unreadable", "QLabel { color: rgba(255, 255, 255, 0.5); }", true);
        row("only the client's", "QLabel { color: #266EFE; }", true);
    }
    void styleSheetColour() {
        QFETCH(QString, line);
        QFETCH(bool, reported);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        write(root.path(), QStringLiteral("client/commons/widgets/lumo_palette.h"),
              QStringLiteral("inline constexpr QColor accent = argb(0xFF266EFE);\n"));
        // The uninstaller palette spells 0x2B, 0x7B, 0xFF, which is rgb(43, 123, 255), and white
        // with alpha 0x28, which is 40. Only those values are allowed in its style sheets.
        write(root.path(), QStringLiteral("uninstaller/uninstaller_palette.h"),
              QStringLiteral("inline constexpr QColor blue(0x2B, 0x7B, 0xFF);\n"
                             "inline constexpr QColor faintWhite(0xFF, 0xFF, 0xFF, 0x28);\n"));
        const QString sheet = QStringLiteral("uninstaller/resources/qss/Window.qss");
        write(root.path(), sheet,
              QStringLiteral("QWidget { font-size: 12px; }\n") + line + QLatin1Char('\n'));

        const Outcome outcome = check(root.path());
        QCOMPARE(outcome.exitCode, reported ? 1 : 0);
        QCOMPARE(outcome.report.contains(sheet + QStringLiteral(":2: ")), reported);
        QVERIFY(!outcome.report.contains(QStringLiteral(":1: ")));
    }

    // Each finding on its own line, so a long list can be worked through in order.
    void everyFindingListed() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        write(root.path(), QStringLiteral("client/a.cpp"),
              QStringLiteral("x(u\"color:#333333;\"_s);\nint y = 1;\nQColor c(QColor(0x33, 0x33, 0x33));\n"));
        write(root.path(), QStringLiteral("uninstaller/b.h"),
              QStringLiteral("constexpr QRgb k = 0xFF000000;\n"));

        const Outcome outcome = check(root.path());
        QCOMPARE(outcome.exitCode, 1);
        QStringList found;
        const QRegularExpression place(QStringLiteral("^(\\S+:\\d+): "));
        for (const QString& line : outcome.report.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (const auto match = place.match(line); match.hasMatch()) found << match.captured(1);
        // found is not sorted, so this also checks that the report lists files and their lines in
        // order.
        QCOMPARE(found, (QStringList{QStringLiteral("client/a.cpp:1"), QStringLiteral("client/a.cpp:3"),
                                     QStringLiteral("uninstaller/b.h:1")}));
    }
};

QTEST_MAIN(ColourCheckTest)
#include "colour_check_test.moc"
