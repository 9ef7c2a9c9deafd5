#include "support/cloud_disk_bench.h"

#include "commons/log/tlr_logs.h"
#include "commons/widgets/lumo_text_button.h"
#include "screen/cloud/cloud_disk_widgets.h"
#include "screen/cloud/cloud_file_select.h"
#include "screen/commons/devices_tree_common.h"
#include "support/screenshot.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace cloud_disk_bench;
using test_support::runTask;

// The cloud-file picker over the device page: how it is opened (the toolbar, the host's upload request),
// its batch tiles, tabs, rows and uploads, against the service stand-in.
class CloudFileSelectTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CloudBench> b_;
    CloudBench& b() { return *b_; }

    CloudFileSelect* picker() {
        const QList<CloudFileSelect*> found = test_support::visible<CloudFileSelect>(*b().window);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // Opened as the toolbar or the host opens it, its list loaded.
    CloudFileSelect* openPicker(const QString& phoneId) {
        b().manager().openCloudFileSelect(phoneId);
        [&] {
            QTRY_VERIFY(picker());
            QTRY_VERIFY_WITH_TIMEOUT(!picker()->fileScreen()->items().isEmpty(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!b().loadingShown(), 10000);
        }();
        b().shown.clear();
        b().server.recorder().clear();
        return picker();
    }
    FileItem* row(const QString& id) {
        for (FileItem* item : picker()->fileScreen()->items())
            if (item->file().id == id) return item;
        return nullptr;
    }
    // Ticks a row's box as the user would. The list may be laid out again after it first shows (a sync the
    // phone switch check starts), so the row is looked up again until a click reaches its box.
    bool tick(const QString& id) {
        for (QDeadlineTimer deadline(20000); !deadline.hasExpired(); QTest::qWait(20)) {
            FileItem* item = row(id);
            if (item && item->selectBox()->isVisible() && test_support::clickWhereShown(item->selectBox()))
                return true;
        }
        return false;
    }
    QStringList rowIds() {
        QStringList ids;
        for (FileItem* item : picker()->fileScreen()->items()) ids << item->file().id.value_or(QString());
        return ids;
    }
    static inline const QString kNotCached =
        u"An upload was asked for a phone that is not in the device cache."_s;
    static QString logText() {
        QFile log(TlrLogs::filePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    void chooseControlPhone() {
        runTask(b().devices().selectDevices({*b().cached(u"100001"_s)}, true));
        b().manager().updateSelectedDevices({u"100001"_s}, {kPhoneA});
    }

  private Q_SLOTS:
    void initTestCase() { b_ = std::make_unique<CloudBench>(); }
    void cleanupTestCase() { b_.reset(); }
    void init() {
        b().setUpCloud();
        b().synchronise();
    }

    // The batch tiles follow the selections: a phone to address (the picker's own or the control
    // selection) and chosen files; uninstall also needs an app among them.
    void batchTiles_data() {
        QTest::addColumn<bool>("forPhone");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("controlSelection");
        QTest::addColumn<bool>("push");
        QTest::addColumn<bool>("uninstall");
        const QStringList apps{u"4501"_s}, others{u"4504"_s, u"4506"_s}, mixed{u"4504"_s, u"4502"_s};
        QTest::newRow("phone, apps, no control selection") << true << apps << false << true << true;
        QTest::newRow("phone, only other files") << true << others << false << true << false;
        QTest::newRow("phone, nothing selected") << true << QStringList() << true << false << false;
        QTest::newRow("no phone, files, no control selection") << false << mixed << false << false << false;
        QTest::newRow("no phone, mixed, control selection") << false << mixed << true << true << true;
        QTest::newRow("no phone, other files, control selection") << false << others << true << true << false;
        QTest::newRow("no phone, nothing selected, control selection")
            << false << QStringList() << true << false << false;
    }
    void batchTiles() {
        QFETCH(bool, forPhone);
        QFETCH(QStringList, selected);
        QFETCH(bool, controlSelection);
        CloudFileSelect* dialog = openPicker(forPhone ? kPhoneB : QString());
        QVERIFY(dialog);
        QVERIFY(!dialog->batchPushTile()->isVisible());
        if (controlSelection) chooseControlPhone();
        for (const QString& id : selected) QVERIFY(tick(id));
        QCOMPARE(b().cloud().state().selectedFileIds(), selected);
        QTEST(dialog->batchPushTile()->isVisible(), "push");
        QTEST(dialog->batchUninstallTile()->isVisible(), "uninstall");
    }

    // Batch push from a picker opened for a phone goes to that phone alone, whatever is chosen elsewhere.
    void batchPushForThePhone() {
        chooseControlPhone();
        CloudFileSelect* dialog = openPicker(kPhoneB);
        for (const QString& id : {u"4501"_s, u"4504"_s}) QVERIFY(tick(id));
        QVERIFY(test_support::clickWhereShown(dialog->batchPushTile()));
        QTRY_COMPARE_WITH_TIMEOUT(b().messages().size(), 1, 10000);
        QCOMPARE(b().taskRequests(),
                 (QStringList{
                     kPushPath + uR"( {"bdyCode":null,"bdyCodeList":["%1"],"id":"4501"})"_s.arg(kPhoneB),
                     kPushPath + uR"( {"bdyCode":null,"bdyCodeList":["%1"],"id":"4504"})"_s.arg(kPhoneB)}));
    }

    // A row's "删除" of a file for no phone deletes it from the disk and drops it from the selection as
    // soon as it is sent; the list reloads without it. The tile "删除" asks nothing.
    void deletingFromThePicker() {
        CloudFileSelect* dialog = openPicker(QString());
        QVERIFY(tick(u"4504"_s));
        QVERIFY(tick(u"4505"_s));
        FileItem* item = row(u"4504"_s);
        QCOMPARE(item->secondButton()->text(), u"删除"_s);
        QVERIFY(test_support::clickWhereShown(item->secondButton()));
        QCOMPARE(b().cloud().state().selectedFileIds(), QStringList{u"4505"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!rowIds().contains(u"4504"_s), 10000);
        QCOMPARE(b().taskRequests(), QStringList{kRemovePath + uR"( ["4504"])"_s});

        QVERIFY(test_support::clickWhereShown(dialog->deleteTile()));
        QTRY_VERIFY_WITH_TIMEOUT(!rowIds().contains(u"4505"_s), 10000);
        QVERIFY(b().cloud().state().selectedFiles.isEmpty());
        QVERIFY(!LumoDialog::isAnyOpen() || picker());
        QCOMPARE(b().messages(), (QStringList{u"toast 删除成功"_s, u"toast 删除成功"_s}));
    }

    // The rows: an app's name up to its first ".", its store and version; the first button installs.
    void rowTexts() {
        b().window->resize(1280, 800);
        CloudFileSelect* dialog = openPicker(QString());
        QCOMPARE(row(u"4502"_s)->nameLabel()->text(), u"游戏大厅"_s);
        QCOMPARE(row(u"4502"_s)->sizeLabel()->text(), u"84.00MB  |  V3.2.0"_s);
        QCOMPARE(row(u"4502"_s)->firstButton()->text(), u"安装"_s);
        QCOMPARE(row(u"4504"_s)->nameLabel()->text(), u"季度报告.pdf"_s);
        QCOMPARE(row(u"4504"_s)->firstButton()->text(), u"推送"_s);
        QCOMPARE(dialog->storageBox()->shownText(), u"1.13GB / 10.00GB"_s);
        QVERIFY(dialog->width() >= 1000 && dialog->width() <= 1200);
        QCOMPARE(dialog->height(), 700);
    }

    // A name of 240 characters (and a long package name) is cut with an ellipsis; every row's two buttons
    // still show whole, with nothing to scroll sideways.
    void longNamesLeaveTheButtonsShown() {
        const QString longName = QString(236, QChar(u'名')) + u".pdf"_s;
        b().server.state().withArea("cloud", [&](Json& cloud) {
            for (Json& file : cloud["files"]) {
                if (file["id"] == "4504") file["appName"] = longName.toStdString();
                if (file["id"] == "4502") file["appStore"] = "com.example." + std::string(200, 'g');
            }
        });
        CloudFileSelect* dialog = openPicker(QString());
        QCOMPARE(longName.size(), 240);
        const auto shownWhole = [dialog](QWidget* w) {
            QWidget* window = dialog->window();
            for (const QPoint corner : {QPoint(1, 1), QPoint(w->width() - 2, w->height() - 2)}) {
                QWidget* found = window->childAt(w->mapTo(window, corner));
                if (found != w && !w->isAncestorOf(found)) return false;
            }
            return true;
        };
        auto* list = dialog->fileScreen()->findChild<QScrollArea*>();
        QVERIFY(list);
        for (FileItem* item : dialog->fileScreen()->items()) {
            const QString id = item->file().id.value_or(QString());
            // Scrolled to, as the user scrolls down the list.
            list->ensureWidgetVisible(item, 0, 0);
            QCoreApplication::processEvents();
            QVERIFY2(shownWhole(item->firstButton()), qPrintable(id));
            QVERIFY2(shownWhole(item->secondButton()), qPrintable(id));
        }
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QVERIFY(row(u"4504"_s)->nameLabel()->text().endsWith(u"…"_s));
        QCOMPARE(row(u"4504"_s)->nameLabel()->toolTip(), longName);
        list->ensureWidgetVisible(row(u"4504"_s), 0, 0);
        QVERIFY(test_support::clickWhereShown(row(u"4504"_s)->secondButton()));
        QTRY_COMPARE_WITH_TIMEOUT(b().taskRequests(), QStringList{kRemovePath + uR"( ["4504"])"_s}, 10000);
    }

    // The tabs show the filter in force, also one set on the cloud-disk page; closing resets it to all.
    void tabsFollowTheFilter() {
        b().cloud().setFileTypeFilter(3);
        CloudFileSelect* dialog = openPicker(QString());
        QVERIFY(dialog->fileScreen()->tabs().at(3)->isChecked());
        QVERIFY(!dialog->fileScreen()->tabs().at(0)->isChecked());
        QCOMPARE(rowIds(), (QStringList{u"4506"_s, u"4507"_s}));
        QVERIFY(test_support::clickWhereShown(dialog->fileScreen()->tabs().at(1)));
        QVERIFY(dialog->fileScreen()->tabs().at(1)->isChecked());
        QTRY_COMPARE(rowIds(), (QStringList{u"4501"_s, u"4502"_s, u"4503"_s}));
        QVERIFY(test_support::clickWhereShown(dialog->closeButton()));
        QTRY_VERIFY(!picker());
        QCOMPARE(b().cloud().state().activeFileTypeIdx, 0);
    }

    // The host asks to upload to a phone: the preview selection first, else the device cache; a view-only
    // phone is refused, an unknown one opens nothing.
    void hostUploadRequest_data() {
        QTest::addColumn<QString>("phoneId");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<bool>("inPreview");
        QTest::addColumn<QString>("opensFor");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("a previewed phone") << u"100002"_s << false << true << kPhoneB << QStringList();
        QTest::newRow("a cached phone outside the preview")
            << u"100002"_s << false << false << kPhoneB << QStringList();
        QTest::newRow("a view-only phone")
            << u"100002"_s << true << false << QString() << QStringList{u"toast 该云机没有操作权限！"_s};
        QTest::newRow("an unknown phone") << u"999999"_s << false << false << QString() << QStringList();
    }
    void hostUploadRequest() {
        QFETCH(QString, phoneId);
        QFETCH(bool, viewOnly);
        QFETCH(bool, inPreview);
        QFETCH(QString, opensFor);
        if (viewOnly) {
            b().grantForViewing(phoneId);
            b().synchronise();
            QCOMPARE(b().cached(phoneId)->isAuthorizedOperate, std::optional<qint64>(0));
        }
        if (inPreview) runTask(b().devices().selectDevices({*b().cached(phoneId)}, true));
        b().shown.clear();
        b().manager().showUploadWindow(phoneId);
        if (!opensFor.isEmpty()) {
            QTRY_VERIFY(picker());
            QCOMPARE(picker()->phoneId(), opensFor);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!b().messages().isEmpty() || logText().contains(kNotCached), 10000);
            QVERIFY(!picker());
            QCOMPARE(logText().contains(kNotCached), phoneId == u"999999"_s);
        }
        QTEST(b().messages(), "said");
    }

    // Picked in the picker: the name in every message, a package-looking name checked as ".apk".
    void uploadFromThePicker() {
        CloudFileSelect* dialog = openPicker(QString());
        const QByteArray bundle("zip bundle bytes");
        b().picks = {b().writeLocal(u"empty.bin"_s, {}), b().writeLocal(u"setup.xapk.zip"_s, bundle)};
        QVERIFY(test_support::clickWhereShown(dialog->addTile()));
        QTRY_COMPARE_WITH_TIMEOUT(b().checkedNames().size(), 1, 20000);
        QCOMPARE(b().checkedNames(), QStringList{CloudBench::md5Of(bundle) + u".apk"_s});
        QVERIFY(b().shown.contains(u"loading [empty.bin]正在验证文件...."_s));
        QVERIFY(b().shown.contains(u"loading [setup.xapk.zip]正在验证文件...."_s));
        QCOMPARE(b().messages().value(0), u"notice [empty.bin]不允许上传空文件"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!b().loadingShown(), 20000);
        // Not a package after all: stored as another file under that extension.
        const QString md5 = CloudBench::md5Of(bundle);
        QTRY_VERIFY_WITH_TIMEOUT(!b().savedBody(md5).isEmpty(), 20000);
        const QString saved = b().savedBody(md5);
        QVERIFY(saved.contains(u"\"fileName\":\"%1.apk\""_s.arg(md5)));
        QVERIFY(saved.endsWith(u"\"fileType\":2}"_s));
    }

    void screenshot() {
        chooseControlPhone();
        b().window->resize(1280, 800);
        CloudFileSelect* dialog = openPicker(QString());
        QVERIFY(tick(u"4501"_s));
        QTRY_VERIFY(dialog->batchUninstallTile()->isVisible());
        QTest::qWait(300);  // only for the pictures to arrive
        test_support::keepPicture(*b().window, u"cloud_file_picker.png"_s);
    }
};

QTEST_MAIN(CloudFileSelectTest)
#include "cloud_file_select_test.moc"
