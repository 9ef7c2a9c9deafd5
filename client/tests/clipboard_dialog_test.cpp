/*
 * Tests a phone's clipboard history dialog against a scripted server. The text and file tabs each
 * query the paste path again. Times are shown in local time, copying fills the system clipboard,
 * and downloads go to a folder beside the executable without overwriting. Unsafe names and bad
 * addresses are refused with a toast. One DeviceState lives for the whole run. init sets it up,
 * synchronises it, picks a phone, deletes the downloads folder and clears the recorded requests.
 * open and switchTo wait for loading to end before any test reads the table.
 */
#include "screen/device_operation/clipboard/clipboard_dialog.h"
#include "commons/app_paths.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_menu_plugs.h"
#include "screen/device_operation/clipboard/clipboard_download.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// The history path that the tests script and whose requests they count.
const std::string kPaste = "/api/phone/cloud/paste";

// Builds one file entry with fileType 1 and a fixed create time. Only the name and address change
// from test to test.
Json fileItem(const std::string& name, const std::string& url) {
    return Json{{"fileType", 1}, {"fileName", name}, {"fileUrl", url}, {"createTime", "2026-06-10 12:00:00"}};
}

}  // namespace

// The clipboard history of phones against the service stand-in: the tabs, the times, copying, and where
// and whether downloads are stored.
class ClipboardDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Id of the phone the dialog is opened for. init sets it afresh before each test.
    QString phone_;

    DeviceState& b() { return *bench_; }
    // Base address of the scripted server. File addresses built on it point back to that server.
    QString base() const { return QString::fromStdString(bench_->server.baseUrl()); }

    // Opens the dialog through the static ClipboardDialog::open, then finds it among the visible
    // widgets of the bench window and waits for its first load.
    ClipboardDialog* open() {
        ClipboardDialog::open({phone_});
        ClipboardDialog* dialog = nullptr;
        // The QTRY macros return with no value on failure, so they are placed in a lambda
        // returning void rather than in this pointer-returning function.
        [&] {
            QTRY_VERIFY((dialog = test_support::visible<ClipboardDialog>(*b().window).value(0)));
            QTRY_VERIFY(!dialog->isLoading());
        }();
        return dialog;
    }
    void switchTo(ClipboardDialog* dialog, int tab) {
        // Every tab change queries the server again, so the table is read only after loading ends.
        QTest::mouseClick(dialog->tab(tab), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isLoading());
    }
    QStringList toasts() {
        QStringList out;
        // Entries recorded as "toast <text>" are kept, with the six-character prefix cut off.
        for (const QString& s : b().shown)
            if (s.startsWith(u"toast "_s)) out << s.mid(6);
        return out;
    }
    QStringList downloaded() const {
        // The file names in the downloads folder, sorted by name, so an empty list means nothing
        // was stored.
        return QDir(app_paths::executableDirectory() + u"downloads"_s).entryList(QDir::Files, QDir::Name);
    }
    void downloadFirstRow(const Json& item) {
        // Sticky, so the one-item answer serves both the opening query and the query made by the
        // file tab.
        b().server.script(kPaste, ScriptedAnswer::envelope(200, "ok", Json::array({item})),
                          standin::Times::Sticky);
        auto* dialog = open();
        switchTo(dialog, 1);
        QCOMPARE(dialog->table()->rowCount(), 1);
        // Clears the recorded messages so that only the download's toast is seen afterwards.
        b().shown.clear();
        QTest::mouseClick(dialog->actionButton(0), Qt::LeftButton);
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        b().synchronise();
        // The first cached phone on that supplier line. Its id appears in the scripted texts and
        // file names.
        phone_ = *b().cachedOn(SupplierLine::baiduyun).first().id;
        // Removing the folder makes sure a first download never meets an earlier file of the same
        // name.
        QDir(app_paths::executableDirectory() + u"downloads"_s).removeRecursively();
        // Cleared so each test's request counts include only its own calls.
        b().server.recorder().clear();
    }
    void cleanup() { b().tearDown(); }

    // Each tab keeps its own kind of items; every tab change asks again.
    void tabsFilterAndReload_data() {
        QTest::addColumn<bool>("filesOnly");
        QTest::addColumn<int>("texts");
        QTest::addColumn<int>("files");
        // The default history holds one text and one file. The second row scripts two files and no
        // texts.
        QTest::newRow("texts and files") << false << 1 << 1;
        QTest::newRow("files only") << true << 0 << 2;
    }
    void tabsFilterAndReload() {
        QFETCH(bool, filesOnly);
        QFETCH(int, texts);
        QFETCH(int, files);
        if (filesOnly) {
            const std::string url = base().toStdString() + "/files/clip/clip-a.txt";
            b().server.script(
                kPaste,
                ScriptedAnswer::envelope(200, "ok", Json::array({fileItem("a", url), fileItem("b", url)})),
                standin::Times::Sticky);
        }
        auto* dialog = open();
        QCOMPARE(dialog->activeTab(), 0);
        QCOMPARE(dialog->table()->rowCount(), texts);
        if (texts) QCOMPARE(dialog->table()->item(0, 0)->text(), u"剪贴板内容 "_s + phone_);
        switchTo(dialog, 1);
        QCOMPARE(dialog->table()->rowCount(), files);
        QCOMPARE(dialog->actionButton(0)->text(), u"下载"_s);
        switchTo(dialog, 0);
        QCOMPARE(dialog->table()->rowCount(), texts);
        // Three queries: one on opening, one for the file tab and one on returning to the text
        // tab.
        QCOMPARE(b().server.recorder().count(kPaste), 3u);
        QCOMPARE(QString::fromStdString(b().server.recorder().last(kPaste)->param("productIds").value_or("")),
                 phone_);
    }

    // The tile menu's entry opens the history of the phones it names once the operations are plugged in.
    void tileMenuOpensTheHistory() {
        // The registrations that plugDeviceMenus returns are kept in a local for the length of the
        // test.
        const std::vector<Registration> plugged = device_operations::plugDeviceMenus(*b().container);
        b().container->get<DeviceMenuPlugs>().openClipboard({phone_});
        ClipboardDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = test_support::visible<ClipboardDialog>(*b().window).value(0)));
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(QString::fromStdString(b().server.recorder().last(kPaste)->param("productIds").value_or("")),
                 phone_);
    }

    // The card keeps 80 clear on every side of the window while it can, and follows the window when it
    // is resized with the card open.
    void cardFitsTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("card");  // in the window
        // The card keeps an 80 margin and stays between 900×600 and 1200×800, centred in the
        // window. For 1600×900 the height is 900 − 160 = 740 and the width is capped at 1200, so x
        // = (1600 − 1200) / 2 = 200. For 1000×700 the smallest card leaves only 50 on each side.
        QTest::newRow("the client's window") << QSize(1600, 900) << QRect(200, 80, 1200, 740);
        QTest::newRow("80 on every side") << QSize(1300, 850) << QRect(80, 80, 1140, 690);
        QTest::newRow("large window: largest card") << QSize(2000, 1200) << QRect(400, 200, 1200, 800);
        QTest::newRow("small window: smallest card") << QSize(1000, 700) << QRect(50, 50, 900, 600);
    }
    void cardFitsTheWindow() {
        QFETCH(QSize, window);
        QFETCH(QRect, card);
        // Each row opens at the same size, so the later resize tests that an open card follows the
        // window.
        b().window->resize(1600, 900);
        auto* dialog = open();
        b().window->resize(window);
        // The dialog's origin is mapped into window coordinates so the result compares with the
        // rows' rectangles.
        QTRY_COMPARE(QRect(dialog->mapTo(b().window.get(), QPoint(0, 0)), dialog->size()), card);
        if (window == QSize(1600, 900))
            b().window->grab().save(test_support::screenshotPath(u"clipboard_dialog.png"_s));
    }

    void actionButtonsCarryTheirIcons_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("label");
        QTest::newRow("texts") << 0 << u"复制"_s;
        QTest::newRow("files") << 1 << u"下载"_s;
    }
    void actionButtonsCarryTheirIcons() {
        QFETCH(int, tab);
        QFETCH(QString, label);
        auto* dialog = open();
        if (tab) switchTo(dialog, tab);
        QPushButton* action = dialog->actionButton(0);
        QVERIFY(action && action->isVisible());
        QCOMPARE(action->text(), label);
        const QImage icon = action->icon().pixmap(action->iconSize()).toImage();
        int drawn = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) drawn += icon.pixelColor(x, y).alpha() > 0;
        QVERIFY2(drawn > 0, "the icon draws nothing");
    }

    void createTimeInLocalTime_data() {
        QTest::addColumn<QString>("createTime");
        QTest::addColumn<QString>("shown");
        // The expected text goes through toLocalTime, so the row holds in any time zone the test
        // runs in.
        QTest::newRow("UTC") << u"2026-06-10T04:30:00Z"_s
                             << QDateTime(QDate(2026, 6, 10), QTime(4, 30), QTimeZone::utc())
                                    .toLocalTime()
                                    .toString(u"yyyy-MM-dd HH:mm:ss"_s);
        // A time with no zone is shown exactly as written.
        QTest::newRow("without zone") << u"2026-06-10 12:00:00"_s << u"2026-06-10 12:00:00"_s;
        // 12:30 at +08:00 is 04:30 UTC, so this row expects the same text as the UTC row.
        QTest::newRow("offset") << u"2026-06-10T12:30:00+08:00"_s
                                << QDateTime(QDate(2026, 6, 10), QTime(4, 30), QTimeZone::utc())
                                       .toLocalTime()
                                       .toString(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    void createTimeInLocalTime() {
        QFETCH(QString, createTime);
        QFETCH(QString, shown);
        QCOMPARE(ClipboardDialog::localTimeText(createTime), shown);
    }

    void copyPutsTheTextOnTheClipboard() {
        auto* dialog = open();
        // The second column shows the default text entry's create time in local form.
        QCOMPARE(dialog->table()->item(0, 1)->text(),
                 ClipboardDialog::localTimeText(u"2026-06-10T04:30:00Z"_s));
        // An image of the dialog is saved only when TLR_DIALOG_SHOTS names a folder.
        const QString folder = qEnvironmentVariable("TLR_DIALOG_SHOTS");
        if (!folder.isEmpty()) QVERIFY(dialog->grab().save(folder + u"/clipboard_dialog.png"_s));
        QTest::mouseClick(dialog->actionButton(0), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"剪贴板内容 "_s + phone_);
        QTRY_COMPARE(toasts(), QStringList{u"已复制到剪贴板"_s});
    }

    // A file goes into downloads beside the executable; a second one of the same name is stored beside it.
    void downloadsNeverReplace() {
        const QString name = u"clip-"_s + phone_ + u".txt"_s;
        auto* dialog = open();
        switchTo(dialog, 1);
        b().shown.clear();
        QTest::mouseClick(dialog->actionButton(0), Qt::LeftButton);
        // The toast writes the folder with a backslash, while the file is opened below with a
        // forward slash.
        const QString folder = app_paths::executableDirectory() + u"downloads\\"_s;
        QTRY_COMPARE(toasts(), QStringList{u"已下载到["_s + folder + name + u"]"_s});
        QTest::mouseClick(dialog->actionButton(0), Qt::LeftButton);
        // A second file with the same name gets " (1)" before its extension instead of replacing
        // the first.
        const QString second = u"clip-"_s + phone_ + u" (1).txt"_s;
        QTRY_COMPARE(toasts().size(), 2);
        QCOMPARE(toasts().last(), u"已下载到["_s + folder + second + u"]"_s);
        const QStringList stored = downloaded();
        // Compared as sets because only which files exist matters here, not their order.
        QCOMPARE(QSet<QString>(stored.begin(), stored.end()), (QSet<QString>{name, second}));
        QFile first(app_paths::executableDirectory() + u"downloads/"_s + name);
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), (u"copied on the phone: "_s + name).toUtf8());
    }

    void refusedDownloads_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");  // under the stand-in; a full address when it has a scheme
        QTest::addColumn<QString>("toast");
        QTest::newRow("not on the server")
            << u"gone.txt"_s << u"/files/clip/gone.txt"_s << u"[gone.txt]远程文件不存在"_s;
        // Names with parent steps, path separators, a drive prefix, empty or dot names, and
        // reserved device names are each refused with the generic failure toast.
        for (const QString& unsafe : {u"../up.txt"_s, u"a/b.txt"_s, u"a\\b.txt"_s, u"C:evil.txt"_s, u""_s,
                                      u"."_s, u".."_s, u"CON"_s, u"nul.txt"_s, u"com1"_s})
            QTest::addRow("name %s", qPrintable(unsafe))
                << unsafe << u"/files/clip/clip-ok.txt"_s << u"["_s + unsafe + u"]下载失败"_s;
        // Addresses without http, or without a host, are refused just as unsafe names are.
        QTest::newRow("not http") << u"x.txt"_s << u"ftp://127.0.0.1/x.txt"_s << u"[x.txt]下载失败"_s;
        QTest::newRow("without host") << u"x.txt"_s << u"http:///x.txt"_s << u"[x.txt]下载失败"_s;
    }
    void refusedDownloads() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, toast);
        // A row's path that already has a scheme is used as it is. Otherwise it is joined to the
        // server's base address.
        const QString url = path.contains(u"://"_s) ? path : base() + path;
        downloadFirstRow(fileItem(name.toStdString(), url.toStdString()));
        QTRY_COMPARE(toasts(), QStringList{toast});
        QVERIFY(downloaded().isEmpty());
        // For every row except the missing file, the valid file is never fetched, which shows the
        // refusal comes before any request.
        if (!path.contains(u"gone"_s)) QCOMPARE(b().server.recorder().count("/files/clip/clip-ok.txt"), 0u);
    }
};

QTEST_MAIN(ClipboardDialogTest)
#include "clipboard_dialog_test.moc"
