// Remembers a sign-in in the client's settings box, the way a ticked "自动登录" leaves it, so that the
// client started next signs in by itself. Used to start the demo signed in.
//   tlr_seed_demo_login <folder of the client's executable> <account> <session token>

#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/settings.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <iostream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::cerr << "usage: tlr_seed_demo_login <client folder> <account> <session token>\n";
        return 2;
    }
    try {
        std::unique_ptr<PersistentDataBox> box = QCoro::waitFor(PersistentDataBox::openForStartup(args[1]));
        Global::Testing::setPersistentDataBox(box.get());
        settings::set(settings::autoLogin, true);
        settings::storeUserToken(args[2], args[3]);
        QCoro::waitFor(box->whenWritten());
        Global::Testing::setPersistentDataBox(nullptr);
    } catch (const std::exception& failure) {
        std::cerr << "cannot write the settings: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
