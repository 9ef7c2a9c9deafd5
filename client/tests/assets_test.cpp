#include <QDirIterator>
#include <QImage>
#include <QSvgRenderer>
#include <QTest>

// Every picture the client ships: each one in the assets folder is compiled in and can be drawn. A
// broken file shows nothing where it is used, often with the click area still in place.
class AssetsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyPictureLoads_data() {
        QTest::addColumn<QString>("resource");
        const QDir assets(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/" TLR_CLIENT_ASSETS_FROM_BIN));
        QDirIterator files(assets.path(), {QStringLiteral("*.svg"), QStringLiteral("*.png")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString relative = assets.relativeFilePath(files.next());
            QTest::newRow(qPrintable(relative)) << QStringLiteral(":/") + relative;
            ++count;
        }
        QVERIFY2(count > 0, "no pictures found under the assets folder");
    }
    void everyPictureLoads() {
        QFETCH(QString, resource);
        QVERIFY2(QFile::exists(resource), "not compiled into the resources");
        if (resource.endsWith(QStringLiteral(".svg"))) {
            QSvgRenderer renderer(resource);
            QVERIFY(renderer.isValid());
            QVERIFY(!renderer.defaultSize().isEmpty());
        } else {
            QVERIFY(!QImage(resource).isNull());
        }
    }
};

QTEST_MAIN(AssetsTest)
#include "assets_test.moc"
