/*
 * Tests the cloud-disk request routines against a scripted local server. A table of wire cases
 * pins each routine's method, path, query and body text. Data-driven functions feed JSON answers
 * through the readers to show which shapes are accepted. Scenario functions chain save, list,
 * lookup and remove calls against the server's own state. Each function starts from a reset,
 * signed-in account held in h_.
 */
#include "commons/network/request/utils/cloud_module.h"
#include "support/test_client.h"

using namespace test_client;
using standin::ScriptedAnswer;

// Registers Json with Qt's meta-type system, which QTest::addColumn and QFETCH need to carry Json
// cells in data rows.
Q_DECLARE_METATYPE(Json)

namespace {

// Used both as fileMd5 and as the stem of fileName, so the save, list and lookup scenarios all
// name one file.
const QString kMd5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

// versionName, versionCode, appStore and imgUrl stay unset; the wire case expects them sent as
// null between fileName and fileUrl.
RequestSaveCloudFile pictureFile() {
    RequestSaveCloudFile file;
    file.fileMd5 = kMd5;
    file.appName = QStringLiteral("截图.png");
    file.fileName = kMd5 + QStringLiteral(".png");
    file.fileUrl = QStringLiteral("http://127.0.0.1/files/a.png");
    file.hwFileUrl = file.fileUrl;
    file.storage = 2048;
    file.fileType = 3;
    return file;
}

// Each row gives a label, a call, then the expected method, path, query and body, with empty text
// meaning none; the static table lets the data and test functions index the same rows.
const std::vector<WireCase>& cloudWire() {
    static const std::vector<WireCase> table = {
        {"cloudUserFile sends two bare keys", [] { run(cloud_module::cloudUserFile()); }, "GET",
         "/api/cloudDisk/userFile/page", "bdyCode&fileType", ""},
        {"cloudDisk", [] { run(cloud_module::cloudDisk()); }, "GET", "/api/cloudDisk/sumStorage", "", ""},
        {"cloudFileIsExists",
         [] {
             run(cloud_module::cloudFileIsExists({kMd5, kMd5 + QStringLiteral(".apk")}));
         },
         "GET", "/api/cloudDisk/getCloudDiskFile",
         "fileMd5=d41d8cd98f00b204e9800998ecf8427e&fileName=d41d8cd98f00b204e9800998ecf8427e.apk", ""},
        {"getCloudFileAuthParameter", [] { run(cloud_module::getCloudFileAuthParameter()); }, "GET",
         "/api/fileUpload/createPostSignature", "", ""},
        {"cloudFileSave keeps nulls in order", [] { run(cloud_module::cloudFileSave(pictureFile())); },
         "POST", "/api/cloudDisk/userFile", "",
         R"({"fileMd5":"d41d8cd98f00b204e9800998ecf8427e","appName":"截图.png","fileName":"d41d8cd98f00b204e9800998ecf8427e.png","versionName":null,"versionCode":null,"appStore":null,"imgUrl":null,"fileUrl":"http://127.0.0.1/files/a.png","hwFileUrl":"http://127.0.0.1/files/a.png","storage":2048,"fileType":3})"},
        {"filePush sends bdyCode null first",
         [] {
             // The unset first field still goes out as a null key ahead of the list and the id.
             run(cloud_module::filePush(
                 {std::nullopt, {QStringLiteral("bdy-c879c8c292")}, QStringLiteral("4501")}));
         },
         "POST", "/api/cloudDisk/filePush", "",
         R"({"bdyCode":null,"bdyCodeList":["bdy-c879c8c292"],"id":"4501"})"},
        {"fileUnloadSomeApk",
         [] {
             run(cloud_module::fileUnloadSomeApk(
                 {{QStringLiteral("4501")}, {QStringLiteral("bdy-c879c8c292")}}));
         },
         "POST", "/api/cloudDisk/file/uninstall", "", R"({"ids":["4501"],"bdyCodeList":["bdy-c879c8c292"]})"},
        {"fileRemove sends an array text",
         [] {
             // The body is a bare JSON array, not an object holding one.
             run(cloud_module::fileRemove({QStringLiteral("a"), QStringLiteral("b")}));
         },
         "POST", "/api/cloudDisk/remove", "", R"(["a","b"])"},
    };
    return table;
}

Json userFile() {
    return Json{{"id", "4501"},           {"appName", "直播助手"}, {"appStore", "com.example.live"},
                {"versionName", "2.1.0"}, {"imgUrl", nullptr},     {"fileUrl", "http://x/a.apk"},
                {"fileMd5", "0cc1"},      {"storage", 1048576},    {"status", 1},
                {"fileType", 1}};
}

// Has many nulls, a numeric imgUrl and a real storage, yet the realistic row keeps its data; only
// the versionCode-as-text row drops it.
Json existsData() {
    return Json{{"id", nullptr},
                {"appName", nullptr},
                {"appStore", nullptr},
                {"versionName", nullptr},
                {"versionCode", 3},
                {"createTime", nullptr},
                {"imgUrl", 5},
                {"fileUrl", "http://x/a"},
                {"hwFileUrl", "http://x/a"},
                {"storage", 10.5},
                {"fileMd5", "92eb"},
                {"fileName", "92eb.png"},
                {"fileType", 3},
                {"fileId", nullptr},
                {"fileMd5List", nullptr}};
}

}  // namespace

class EndpointsCloudTest : public QObject {
    Q_OBJECT

    Account h_;
    test_support::ScopedExecutableDirectory directory_;

  private Q_SLOTS:
    // QtTest calls this before every test function, so each starts from a reset account that is
    // signed in.
    void init() {
        h_.reset();
        h_.signIn();
    }

    void cloudRoutinesSendTheirRequests_data() { Account::addWireRows(cloudWire()); }
    void cloudRoutinesSendTheirRequests() {
        QFETCH(int, index);
        h_.checkWire(cloudWire()[std::size_t(index)]);
    }

    // entries is the expected list length, -1 for a null list; reads false means the whole call
    // must fail.
    void fileListReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("entries");
        QTest::newRow("realistic")
            << Json{{"data", {userFile()}}, {"rows", nullptr}, {"code", 200}, {"msg", "ok"}} << true << 1;
        QTest::newRow("no data: null list") << Json{{"code", 200}} << true << -1;
        QTest::newRow("empty data: empty list") << Json{{"code", 200}, {"data", Json::array()}} << true << 0;
        Json wrong = userFile();
        wrong["storage"] = "1M";
        // One mistyped field in one entry fails the whole reading, not just that entry.
        QTest::newRow("storage as text") << Json{{"code", 200}, {"data", {wrong}}} << false << 0;
        QTest::newRow("not a map") << Json::array() << false << 0;
    }
    void fileListReading() {
        QFETCH(Json, answer);
        QFETCH(bool, reads);
        QFETCH(int, entries);
        h_.server.script("/api/cloudDisk/userFile/page", ScriptedAnswer::json(answer));
        if (!reads) {
            QVERIFY(test_support::failureOf(cloud_module::cloudUserFile()));
            return;
        }
        const auto result = run(cloud_module::cloudUserFile());
        // Absent data maps to -1, telling the null-list row apart from the empty list, which gives
        // 0.
        QCOMPARE(result.data->data ? int(result.data->data->size()) : -1, entries);
    }

    void existenceReadingIsLenientAboutData_data() {
        QTest::addColumn<Json>("data");
        QTest::addColumn<bool>("hasData");
        QTest::newRow("realistic") << existsData() << true;
        Json textCode = existsData();
        textCode["versionCode"] = "3";
        QTest::newRow("versionCode as text drops data") << textCode << false;
        QTest::newRow("data a list drops data") << Json::array() << false;
        QTest::newRow("null") << Json() << false;
    }
    // A wrongly shaped data field only leaves data empty while code 200 is kept; the envelope
    // checked afterwards is not forgiven.
    void existenceReadingIsLenientAboutData() {
        QFETCH(Json, data);
        QFETCH(bool, hasData);
        h_.server.script("/api/cloudDisk/getCloudDiskFile",
                         ScriptedAnswer::json(Json{{"msg", "ok"}, {"code", 200}, {"data", data}}));
        const auto result = run(cloud_module::cloudFileIsExists({kMd5, kMd5}));
        QVERIFY(result.data);
        QCOMPARE(result.data->data.has_value(), hasData);
        QCOMPARE(result.data->code.value(), std::optional<qint64>(200));
        // The envelope itself stays strict.
        h_.server.script("/api/cloudDisk/getCloudDiskFile",
                         ScriptedAnswer::json(Json{{"msg", 1}, {"data", data}}));
        QVERIFY(test_support::failureOf(cloud_module::cloudFileIsExists({kMd5, kMd5})));
    }

    // Reads the server's default storage first, then scripts storage as text, which fails the call
    // instead of leaving storageTotal empty.
    void storageReading() {
        const auto result = run(cloud_module::cloudDisk());
        QVERIFY(result.data && result.data->data);
        QCOMPARE(result.data->data->storageTotal, std::optional<double>(10485760.0));
        h_.server.script("/api/cloudDisk/sumStorage",
                         ScriptedAnswer::json(Json{{"code", 200}, {"data", {{"storage", "x"}}}}));
        QVERIFY(test_support::failureOf(cloud_module::cloudDisk()));
    }

    // The file is unknown before saving, is the last list entry after saving, is then found with
    // its hwFileUrl, and removing it by that entry's id leaves one entry fewer.
    void savedFileAppearsInTheListAndIsThenKnown() {
        QVERIFY(!run(cloud_module::cloudFileIsExists({kMd5, kMd5 + QStringLiteral(".png")})).data->data);
        QVERIFY(run(cloud_module::cloudFileSave(pictureFile())).data->isSuccess());
        const auto list = run(cloud_module::cloudUserFile());
        QCOMPARE(list.data->data->last().fileMd5, std::optional<QString>(kMd5));
        const auto known = run(cloud_module::cloudFileIsExists({kMd5, kMd5 + QStringLiteral(".png")}));
        QCOMPARE(known.data->data->hwFileUrl,
                 std::optional<QString>(QStringLiteral("http://127.0.0.1/files/a.png")));
        QVERIFY(run(cloud_module::fileRemove({*list.data->data->last().id})).data->isSuccess());
        QCOMPARE(run(cloud_module::cloudUserFile()).data->data->size(), list.data->data->size() - 1);
    }

    // Runs the signature call through a normal, a malformed and a 503 answer; the malformed result
    // is ignored, as only what gets logged matters.
    void uploadSignatureNeverReachesTheLog() {
        const auto signature = run(cloud_module::getCloudFileAuthParameter());
        QCOMPARE(signature.data->data->at("policy"), Json("standin-policy"));
        h_.server.script("/api/fileUpload/createPostSignature", ScriptedAnswer::malformed());
        run(cloud_module::getCloudFileAuthParameter());
        h_.server.script("/api/fileUpload/createPostSignature", ScriptedAnswer::httpStatus(503));
        QVERIFY(run(cloud_module::getCloudFileAuthParameter()).status == Status::error);
        const QString log = Account::logText();
        QVERIFY(!log.contains(QStringLiteral("standin-signature")));
        QVERIFY(!log.contains(QStringLiteral("standin-policy")));
    }
};

// Creates a core application without GUI and runs each private slot as a test; the moc include
// supplies this file's Q_OBJECT meta-object code.
QTEST_GUILESS_MAIN(EndpointsCloudTest)
#include "endpoints_cloud_test.moc"
