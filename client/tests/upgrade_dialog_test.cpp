/*
 * Drives the client upgrade dialog through FramePlugs::openUpgradeDialog against a loopback HTTP
 * server whose "packages" area serves package bytes by name. In init() the ClientUpdater's
 * startUpdater and quitClient are replaced by recorders, so tests read launches_ and quits_
 * instead of starting a process or exiting. updaterStarts_ decides what the recorded launch
 * answers. Each test builds an UpgradeOffer with offer(), opens the dialog, taps its buttons, then
 * checks the widgets shown, the toasts, the requests the server recorded and the file left in
 * downloadFolder(). safeFileName and encodeFullUri are also checked directly from data tables.
 */
#include "commons/async/hi_defend.h"
#include "commons/network/request/file_download.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/client_updater.h"
#include "provider/frame_plugs.h"
#include "screen/home_startup.h"
#include "screen/user_center/pc_upgrading_dialog.h"
#include "support/test_client_dialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using standin::ScriptedAnswer;
using test_support::runTask;
using namespace Qt::StringLiterals;

// The upgrade dialog against a package served on loopback: what it offers, the download into the
// updater's folder with its progress, the updater started with its two arguments and the client quit,
// and the ways out after a failed download.
class UpgradeDialogTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;
    // Held for one test so the downloader's retries run with no delay. The failing rows of
    // failedDownload expect six requests, and without this they would wait through every retry
    // delay before the dialog shows its failure.
    std::unique_ptr<ScopedTimings<FileDownloadTimings>> retries_;
    // Kept so the plugs stay in place for the whole test. dialogPlug_ is reset in cleanup before
    // the harness is torn down. The other two are replaced by the next init().
    Registration dialogPlug_, launcherPlug_, quitPlug_;
    QList<QStringList> launches_;  // program first, then the arguments
    // Exit codes passed to quitClient, in call order; a started updater is expected to leave
    // exactly {0}.
    QList<int> quits_;
    // What the startUpdater recorder returns. False makes the dialog see an updater that could not
    // be started, while the launch is still recorded in launches_.
    bool updaterStarts_ = true;

    // Also the last path segment of packageUrl(), so offer() derives the same name for the file on
    // disk.
    static inline const QString kPackage = u"client_1.2.3.exe"_s;
    static inline const QString kContent = u"package bytes"_s;

    // Joins the server's base address, "/packages/" and the name. The default gives the path that
    // packageRequests() counts.
    QString packageUrl(const QString& name = kPackage) const {
        return QString::fromStdString(h_.server.baseUrl()) + u"/packages/"_s + name;
    }

    // Writes content under name in the server's "packages" object, creating the object first when
    // the area holds anything else. Serving the same name again overwrites it.
    void servePackage(const QString& name, const QString& content) {
        h_.server.state().withArea("packages", [&](standin::Json& packages) {
            if (!packages.is_object()) packages = standin::Json::object();
            packages[name.toStdString()] = content.toStdString();
        });
    }

    // Version code "1002003" is what the updater later receives as its first argument. fileName is
    // everything after the last '/'. For a URL with no '/', lastIndexOf gives -1 and mid(0) keeps
    // the whole string. Status 0 is treated by the tests as optional; 1 and 2 as required.
    UpgradeOffer offer(qint64 status, const QString& url) const {
        UpgradeOffer o;
        o.versionName = u"1.2.3"_s;
        o.content = u"修复了若干问题"_s;
        o.url = url;
        o.versionCode = u"1002003"_s;
        o.fileName = url.mid(url.lastIndexOf(u'/') + 1);
        o.status = status;
        return o;
    }

    // The task is spawned rather than awaited, so the dialog stays open for the test to tap while
    // its answer is still pending.
    PcUpgradingDialog* openDialog(const UpgradeOffer& o) {
        HiDefend::spawn(h_.container->get<FramePlugs>().openUpgradeDialog(o));
        return h_.settled<PcUpgradingDialog>();
    }

    // On a null button QVERIFY records the failure and returns from tap only, not from the calling
    // test.
    static void tap(QWidget* button) {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Requests the server recorded for this package's path. Successful downloads expect 1,
    // refusals 0, and failing retries 6.
    std::size_t packageRequests(const QString& name = kPackage) {
        return h_.requests(("/packages/" + name.toStdString()).c_str()).size();
    }

    // Reads the same-named file from the updater's folder. Returns an empty string when it cannot
    // be opened, so a missing file and an empty file compare alike.
    QString downloaded(const QString& name = kPackage) {
        QFile file(QDir(PcUpgradingDialog::downloadFolder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private Q_SLOTS:
    // The harness and its server are started once and reused by every test; init() resets them.
    void initTestCase() { h_.startOnce(); }
    // Reset comes first so the plugs below land on a fresh container. The download folder is
    // removed last so downloaded() and the folder checks see only this test's file.
    void init() {
        h_.reset();
        h_.openSettings();
        retries_ =
            std::make_unique<ScopedTimings<FileDownloadTimings>>(FileDownloadTimings{.retryDelayMs = 0});
        launches_.clear();
        quits_.clear();
        updaterStarts_ = true;
        auto& updater = h_.container->get<ClientUpdater>();
        launcherPlug_ = updater.startUpdater.plug([this](QString program, QStringList arguments) {
            // Recorded before the answer is returned, so launches_ counts attempts that report
            // failure as well.
            launches_ << (QStringList{program} + arguments);
            return updaterStarts_;
        });
        quitPlug_ = updater.quitClient.plug([this](int code) { quits_ << code; });
        dialogPlug_ = PcUpgradingDialog::plug(*h_.container);
        QDir(PcUpgradingDialog::downloadFolder()).removeRecursively();
    }
    // Order is the reverse of init(): the dialog plug is removed, the harness is torn down, then
    // the zero retry delay is dropped.
    void cleanup() {
        dialogPlug_.reset();
        h_.tearDown();
        retries_.reset();
    }

    // An optional release (status 0) offers the ignore link; a required one (status 1) does not.
    void offeredChoices_data() {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("ignorable");
        QTest::newRow("optional release") << qint64(0) << true;
        QTest::newRow("required release") << qint64(1) << false;
    }
    void offeredChoices() {
        QFETCH(qint64, status);
        QFETCH(bool, ignorable);
        PcUpgradingDialog* dialog = openDialog(offer(status, packageUrl()));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"1.2.3版本更新！"_s);
        QCOMPARE(dialog->size(), QSize(350, 485));
        QVERIFY(dialog->upgradeButton());
        QCOMPARE(dialog->upgradeButton()->text(), u"一键升级"_s);
        QCOMPARE(dialog->ignoreLink() != nullptr, ignorable);
        // No progress bar exists until a download starts.
        QVERIFY(!dialog->progressBar());
        // A picture to look at: TLR_SCREENSHOT_DIR names the folder to keep it in.
        const QString folder = qEnvironmentVariable("TLR_SCREENSHOT_DIR");
        // Only when the variable names a folder; status 0 gives upgrade_dialog_0.png.
        if (!folder.isEmpty())
            QVERIFY(dialog->grab().save(QDir(folder).filePath(u"upgrade_dialog_%1.png"_s.arg(status))));
    }

    // Declining answers false, which lets the start-up go on to the automatic sign-in.
    void ignoringAnswersFalse() {
        // The task is kept here, unlike openDialog(), so its answer can be read after the tap.
        auto waiting = h_.container->get<FramePlugs>().openUpgradeDialog(offer(0, packageUrl()));
        PcUpgradingDialog* dialog = h_.settled<PcUpgradingDialog>();
        QVERIFY(dialog);
        tap(dialog->ignoreLink());
        // runTask drives the already-answered task to its end and returns its result.
        QCOMPARE(runTask(std::move(waiting)), false);
        QTRY_VERIFY(!h_.shown<PcUpgradingDialog>());
        // Declining must not touch the network.
        QCOMPARE(packageRequests(), 0u);
    }

    // At start-up, a newer optional release is offered first; declining it lets the automatic sign-in
    // run, which with nothing remembered opens the login dialog.
    void declinedAtStartupSignInRuns() {
        // One above the client's own version code, so the start-up check sees a newer release;
        // status 0 keeps it optional.
        h_.server.state().withArea("version", [&](standin::Json& v) {
            v["now"]["versionCode"] = Global::getVersionCode() + 1;
            v["now"]["status"] = 0;
            v["now"]["url"] = packageUrl().toStdString();
        });
        // HomeStartup wires the start-up check, so it must exist while checking runs.
        HomeStartup startup(*h_.container);
        auto checking = h_.container->get<FramePlugs>().startupCheck();
        QTRY_VERIFY(h_.shown<PcUpgradingDialog>());
        // The sign-in waits for the offer to be answered, so no login dialog opens before the tap.
        QCOMPARE(h_.loginDialogsOpened, 0);
        tap(h_.shown<PcUpgradingDialog>()->ignoreLink());
        runTask(std::move(checking));
        // The sign-in runs after the answer, asynchronously, hence the wait.
        QTRY_COMPARE(h_.loginDialogsOpened, 1);
        QCOMPARE(packageRequests(), 0u);
    }

    // An optional release waits for "立即重启"; a required one starts the updater as soon as the package
    // is whole. Either way the updater gets the version code and the package name, then the client quits.
    void downloadStartsTheUpdater_data() {
        QTest::addColumn<qint64>("status");
        QTest::newRow("optional release") << qint64(0);
        // Status 2 follows the required path, like 1.
        QTest::newRow("required release") << qint64(2);
    }
    void downloadStartsTheUpdater() {
        QFETCH(qint64, status);
        servePackage(kPackage, kContent);
        PcUpgradingDialog* dialog = openDialog(offer(status, packageUrl()));
        QVERIFY(dialog);
        tap(dialog->upgradeButton());
        // The tap swaps the offer view for the progress view at once, removing both the upgrade
        // button and the ignore link.
        QVERIFY(dialog->isDownloading());
        QVERIFY(dialog->progressBar());
        QVERIFY(!dialog->upgradeButton());
        QVERIFY(!dialog->ignoreLink());

        // Program first, then the version code, then the package name as saved on disk.
        const QStringList expected = {PcUpgradingDialog::updaterPath(), u"1002003"_s, kPackage};
        // Only an optional release waits for a tap, and nothing is launched before it.
        if (status == 0) {
            QTRY_VERIFY(dialog->restartButton());
            QCOMPARE(dialog->shownProgressText(), u"100%"_s);
            QCOMPARE(downloaded(), kContent);
            QVERIFY(launches_.isEmpty());
            tap(dialog->restartButton());
        }
        // Both rows end the same way: exactly one launch, then the client quits with code 0.
        QTRY_COMPARE(launches_, QList<QStringList>{expected});
        QCOMPARE(quits_, QList<int>{0});
        QCOMPARE(downloaded(), kContent);
        // A whole package in one request: no retries on success.
        QCOMPARE(packageRequests(), 1u);
    }

    void redirects_data() {
        QTest::addColumn<QString>("target");  // a path of the stand-in, or a full address
        QTest::addColumn<bool>("followed");
        QTest::newRow("to the package on this machine") << u"/packages/client_1.2.3.exe"_s << true;
        QTest::newRow("to plain http elsewhere") << u"http://updates.example.com/client_1.2.3.exe"_s << false;
    }
    // A moved package is fetched where the service points, never over plain http to another machine.
    void redirects() {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        servePackage(kPackage, kContent);
        // Relative targets are joined to the server's base address; full addresses are used as
        // given.
        const QString location =
            target.startsWith(u'/') ? QString::fromStdString(h_.server.baseUrl()) + target : target;
        // Sticky: every request to the moved path gets the same redirect.
        h_.server.script("GET", "/moved/client_1.2.3.exe", ScriptedAnswer::redirect(location.toStdString()),
                         standin::Times::Sticky);
        UpgradeOffer o = offer(0, QString::fromStdString(h_.server.baseUrl()) + u"/moved/client_1.2.3.exe"_s);
        PcUpgradingDialog* dialog = openDialog(o);
        tap(dialog->upgradeButton());
        // A followed redirect fetches from /packages on this machine and saves the bytes.
        if (followed) {
            QTRY_VERIFY(dialog->restartButton());
            QCOMPARE(downloaded(), kContent);
        } else {
            QTRY_VERIFY(dialog->hasFailed());
            QCOMPARE(h_.toasts(), QStringList{u"[client_1.2.3.exe]下载失败"_s});
            // The redirect to another machine is not followed, so the package path is never asked
            // for.
            QCOMPARE(packageRequests(), 0u);
            QCOMPARE(downloaded(), QString());
            // Every attempt would be sent the same way: the refusal is final like a missing file.
            QCOMPARE(dialog->download()->attempts(), 1);
            QCOMPARE(h_.requests("/moved/client_1.2.3.exe").size(), 1u);
        }
    }

    // When the updater cannot be started the client keeps running. An optional release stays as it was,
    // "立即重启" included; a required one, which has no such button, offers "重试" as after a failed
    // download, and that downloads again and starts the updater.
    void updaterThatDoesNotStart_data() {
        QTest::addColumn<qint64>("status");
        QTest::newRow("optional release") << qint64(0);
        QTest::newRow("required release") << qint64(1);
    }
    void updaterThatDoesNotStart() {
        QFETCH(qint64, status);
        servePackage(kPackage, kContent);
        // Set before the download, so the first launch reports failure.
        updaterStarts_ = false;
        PcUpgradingDialog* dialog = openDialog(offer(status, packageUrl()));
        tap(dialog->upgradeButton());
        // Optional release: the tap attempts one launch, nothing quits, and the dialog keeps its
        // restart button.
        if (status == 0) {
            QTRY_VERIFY(dialog->restartButton());
            tap(dialog->restartButton());
            QCOMPARE(launches_.size(), 1);
            QVERIFY(quits_.isEmpty());
            QVERIFY(h_.shown<PcUpgradingDialog>());
            QVERIFY(dialog->restartButton());
            return;
        }
        // Required release: the launch follows the download without a tap.
        QTRY_COMPARE(launches_.size(), 1);
        QVERIFY(quits_.isEmpty());
        QVERIFY(h_.shown<PcUpgradingDialog>());
        QVERIFY(dialog->retryButton());
        QVERIFY(!dialog->ignoreLink());
        // A launch failure shows no toast.
        QVERIFY(h_.toasts().isEmpty());

        // The next launch succeeds. The retry downloads again, hence two package requests in the
        // end.
        updaterStarts_ = true;
        tap(dialog->retryButton());
        QTRY_COMPARE(launches_.size(), 2);
        QCOMPARE(launches_.last(), (QStringList{PcUpgradingDialog::updaterPath(), u"1002003"_s, kPackage}));
        QCOMPARE(quits_, QList<int>{0});
        QCOMPARE(packageRequests(), 2u);
    }

    void progressShown_data() {
        QTest::addColumn<double>("reported");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bar");  // per mille
        // The bar counts per mille and the text whole percent. -1 (size unknown) shows as 0. 0.376
        // gives 376 on the bar and 37.6 rounded to "38%". 0.494 gives 494 and "49%".
        QTest::newRow("size unknown") << -1.0 << u"0%"_s << 0;
        QTest::newRow("nothing yet") << 0.0 << u"0%"_s << 0;
        QTest::newRow("rounded to whole percent") << 0.376 << u"38%"_s << 376;
        QTest::newRow("just under a half") << 0.494 << u"49%"_s << 494;
    }
    // What the downloader reports while the package is coming in.
    void progressShown() {
        QFETCH(double, reported);
        QFETCH(QString, text);
        QFETCH(int, bar);
        // A 30-second delay keeps the download pending, so the progress emitted below is the only
        // progress the dialog sees.
        h_.server.script("GET", "/packages/" + kPackage.toStdString(),
                         ScriptedAnswer::delayed(std::chrono::seconds(30)));
        PcUpgradingDialog* dialog = openDialog(offer(0, packageUrl()));
        tap(dialog->upgradeButton());
        QVERIFY(dialog->download());
        // In before the test ends: a request that reached a busy service late would count in the next test.
        QTRY_COMPARE(packageRequests(), 1u);
        // Emitting the downloader's own signal stands for a report from the network.
        Q_EMIT dialog->download()->progress(reported);
        QCOMPARE(dialog->shownProgressText(), text);
        // The same text must appear on the label found by its object name.
        QCOMPARE(dialog->findChild<QLabel*>(u"upgradeProgressText"_s)->text(), text);
        QCOMPARE(dialog->progressBar()->value(), bar);
        QVERIFY(!dialog->restartButton());
    }

    // After the downloader gives up the dialog says why and offers another try and, for an optional
    // release, a way out; a retry that succeeds goes on as usual.
    void failedDownload_data() {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("attempts");
        // A missing file (404) is final after one request. Failing statuses (500, 503) are tried
        // six times before the dialog gives up.
        QTest::newRow("missing, optional") << 404 << qint64(0) << u"[client_1.2.3.exe]远程文件不存在"_s << 1;
        QTest::newRow("failing, optional") << 500 << qint64(0) << u"[client_1.2.3.exe]下载失败"_s << 6;
        QTest::newRow("failing, required") << 503 << qint64(1) << u"[client_1.2.3.exe]下载失败"_s << 6;
    }
    void failedDownload() {
        QFETCH(int, httpStatus);
        QFETCH(qint64, status);
        QFETCH(QString, toast);
        QFETCH(int, attempts);
        // Sticky, so every retry gets the same status.
        h_.server.script("GET", "/packages/" + kPackage.toStdString(), ScriptedAnswer::httpStatus(httpStatus),
                         standin::Times::Sticky);
        PcUpgradingDialog* dialog = openDialog(offer(status, packageUrl()));
        tap(dialog->upgradeButton());
        QTRY_VERIFY(dialog->hasFailed());
        QCOMPARE(h_.toasts(), QStringList{toast});
        QCOMPARE(packageRequests(), std::size_t(attempts));
        QVERIFY(dialog->retryButton());
        QCOMPARE(dialog->ignoreLink() != nullptr, status == 0);
        QVERIFY(!dialog->restartButton());
        // A failed download leaves no partial file behind.
        QVERIFY(QDir(PcUpgradingDialog::downloadFolder()).entryList(QDir::Files).isEmpty());

        // With the scripts cleared, the retry is served from the "packages" area.
        h_.server.clearScripts();
        servePackage(kPackage, kContent);
        tap(dialog->retryButton());
        // An optional release ends with a restart button and no launch; a required one launches.
        // Either way the sum is 1.
        QTRY_COMPARE(launches_.size() + (dialog->restartButton() ? 1 : 0), 1);
        QCOMPARE(downloaded(), kContent);
    }

    // A package name that could leave the updater's folder, or replace the updater or its settings, never
    // reaches the disk nor the network.
    void hostileNameRefused_data() {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("parent folder") << u"..\\..\\evil.exe"_s;
        QTest::newRow("dots only") << u".."_s;
        QTest::newRow("dots inside") << u"a..exe"_s;
        QTest::newRow("drive") << u"C:evil.exe"_s;
        QTest::newRow("backslash") << u"sub\\evil.exe"_s;
        QTest::newRow("slash") << u"sub/evil.exe"_s;
        QTest::newRow("control character") << u"evil\u0001.exe"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("trailing dot") << u"client.exe."_s;
        QTest::newRow("trailing blank") << u"client.exe "_s;
        QTest::newRow("the updater") << u"RELAYNE.EXE"_s;
        QTest::newRow("the updater's settings") << u"launcher.ini"_s;
    }
    void hostileNameRefused() {
        QFETCH(QString, fileName);
        // The name is first checked directly, then through the whole dialog.
        QCOMPARE(PcUpgradingDialog::safeFileName(fileName), std::nullopt);
        // The URL names x.exe, which is served, so only the offered fileName can cause the
        // refusal.
        UpgradeOffer o = offer(0, packageUrl(u"x.exe"_s));
        o.fileName = fileName;
        servePackage(u"x.exe"_s, kContent);
        PcUpgradingDialog* dialog = openDialog(o);
        tap(dialog->upgradeButton());
        QTRY_VERIFY(dialog->hasFailed());
        QCOMPARE(h_.toasts(), QStringList{u"安装包名称无效，无法下载"_s});
        // The refusal comes before any request of any kind.
        QCOMPARE(h_.requestCount(), 0u);
        // The folder may not exist at all; if it does, it must hold nothing.
        QVERIFY(!QDir(PcUpgradingDialog::downloadFolder()).exists() ||
                QDir(PcUpgradingDialog::downloadFolder()).isEmpty());
        // This row is an optional release, so the ignore link stays offered after the refusal.
        QVERIFY(dialog->ignoreLink());
        QVERIFY(launches_.isEmpty());
    }

    // Only https, or plain http to this machine, is fetched; the refusal is final at once.
    void plainHttpElsewhereRefused() {
        // Plain http to a host other than this machine.
        PcUpgradingDialog* dialog =
            openDialog(offer(0, u"http://updates.example.com/pkg/client_1.2.3.exe"_s));
        tap(dialog->upgradeButton());
        QTRY_VERIFY(dialog->hasFailed());
        QCOMPARE(h_.toasts(), QStringList{u"[client_1.2.3.exe]下载失败"_s});
        // One attempt and no retries.
        QCOMPARE(dialog->download()->attempts(), 1);
    }

    void safeNames_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("onDisk");
        QTest::newRow("plain") << u"client_1.2.3.exe"_s << u"client_1.2.3.exe"_s;
        // Query and fragment are cut from the name, even when the query holds a '/'. Percent
        // escapes are left undecoded.
        QTest::newRow("query dropped") << u"client.exe?sign=abc/def"_s << u"client.exe"_s;
        QTest::newRow("fragment dropped") << u"client.exe#part"_s << u"client.exe"_s;
        QTest::newRow("escapes kept as they are")
            << u"%E5%AE%A2%E6%88%B7.exe"_s << u"%E5%AE%A2%E6%88%B7.exe"_s;
    }
    void safeNames() {
        QFETCH(QString, fileName);
        QFETCH(QString, onDisk);
        QCOMPARE(PcUpgradingDialog::safeFileName(fileName), std::optional<QString>(onDisk));
    }

    void encodedAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("encoded");
        // encodeFullUri leaves allowed characters alone, encodes a space as %20 and non-ASCII text
        // as UTF-8 escapes, and keeps valid %XX escapes. A '%' not followed by two hex digits
        // becomes %25, so "%zz%4" becomes "%25zz%254".
        QTest::newRow("plain") << u"https://h.example/pkg/a-1.2_x.exe?v=1&k=(a)"_s
                               << u"https://h.example/pkg/a-1.2_x.exe?v=1&k=(a)"_s;
        QTest::newRow("space") << u"https://h.example/a b.exe"_s << u"https://h.example/a%20b.exe"_s;
        QTest::newRow("non-ASCII") << u"https://h.example/客户.exe"_s
                                   << u"https://h.example/%E5%AE%A2%E6%88%B7.exe"_s;
        QTest::newRow("valid escapes kept")
            << u"https://h.example/%E5%AE%A2%20.exe"_s << u"https://h.example/%E5%AE%A2%20.exe"_s;
        QTest::newRow("lone percent") << u"https://h.example/100%.exe"_s << u"https://h.example/100%25.exe"_s;
        QTest::newRow("broken escape")
            << u"https://h.example/%zz%4.exe"_s << u"https://h.example/%25zz%254.exe"_s;
    }
    void encodedAddress() {
        QFETCH(QString, url);
        QFETCH(QString, encoded);
        QCOMPARE(PcUpgradingDialog::encodeFullUri(url), encoded);
    }

    // An escaped package address is fetched as the service wrote it.
    void escapedAddressDownloads() {
        const QString name = u"客户端 1.exe"_s;
        // Served under the plain name while the offer carries the escaped form. The fetch must
        // succeed, with the file saved under the escaped name and one request recorded at the
        // escaped path.
        servePackage(name, kContent);
        const QString escaped = u"%E5%AE%A2%E6%88%B7%E7%AB%AF%201.exe"_s;
        PcUpgradingDialog* dialog = openDialog(offer(0, packageUrl(escaped)));
        tap(dialog->upgradeButton());
        QTRY_VERIFY(dialog->restartButton());
        QCOMPARE(downloaded(escaped), kContent);
        QCOMPARE(h_.requests(("/packages/" + escaped.toStdString()).c_str()).size(), 1u);
    }
};

// QTEST_MAIN supplies main() for this test object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(UpgradeDialogTest)
#include "upgrade_dialog_test.moc"
