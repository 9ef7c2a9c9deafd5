#include "commons/native/default_endpoints.h"
#include "commons/native/channel_endpoint.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kUploadChannel = u"com.tlr.obs_manager/methods"_s;

bool uploaderModuleLoaded() {
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libtlr_uploader_standin_module");
}

}  // namespace

// The platform side that the client installs at start: the uploader is loaded on its first call, not
// before, and its events reach the client's channel.
class DefaultEndpointsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void uploaderLoadsOnItsFirstCallAndItsEventsReachTheClient() {
        installDefaultNativeEndpoints();
        ChannelEndpoint* uploader = native_endpoints::find(kUploadChannel);
        QVERIFY(uploader);
        QVERIFY(!uploaderModuleLoaded());

        QList<QPair<QString, QVariantMap>> events;
        native_endpoints::setHandler(
            kUploadChannel,
            [&events](const QString& method, const QVariant& arguments, const ReplyCallback&) {
                events.append({method, arguments.toMap()});
            });
        std::optional<ChannelReply> reply;
        // A file that is not there: the uploader answers with its result event without going online.
        uploader->invoke(
            u"TLR_Oss_Upload_File"_s,
            QVariantMap{{u"taskId"_s, u"t1"_s}, {u"fileName"_s, u"files/a.pdf"_s}, {u"filePath"_s, u""_s}},
            [&reply](ChannelReply r) { reply = std::move(r); });
        QVERIFY(uploaderModuleLoaded());
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(int(reply->kind), int(ChannelReply::Kind::success));
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().first, u"TLR_Upload_Result"_s);
        QCOMPARE(events.first().second.value(u"taskId"_s).toString(), u"t1"_s);
        QCOMPARE(events.first().second.value(u"status"_s).toInt(), 2);
        native_endpoints::setHandler(kUploadChannel, {});
    }
};

QTEST_MAIN(DefaultEndpointsTest)
#include "default_endpoints_test.moc"
