// tlr_service_standin: serves the REST stand-in on a loopback address until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "service_standin.h"

namespace {

// Prints the option summary to stderr and returns 2. main returns that value for --help, for an
// unknown option, for a missing value and for an out-of-range number.
int usage(const char* program) {
    std::cerr << "usage: " << program
              << " [--host 127.0.0.1] [--port 18620] [--fixtures <folder>] [--many-phones <count>]"
              << " [--many-plans <count>]\n"
              << "  --host      a loopback address (127.0.0.0/8, ::1 or localhost)\n"
              << "  --port      0 picks a free port\n"
              << "  --fixtures  folder of <area>.json files (default: the demo set)\n"
              << "  --many-phones  adds that many phones like the first one, for big-account measurements\n"
              << "  --many-plans   adds that many keep-alive plans like the first one\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 18620;
    std::string fixtures = (standin::shippedFixtures() / "demo").string();
    long manyPhones = 0;
    long manyPlans = 0;

    // Every option takes the next argument as its value. A trailing "--port" with nothing after it
    // fails the i + 1 >= argc test and exits through usage.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return usage(argv[0]);
        if (i + 1 >= argc) return usage(argv[0]);
        const std::string value = argv[++i];
        if (arg == "--host") {
            host = value;
        } else if (arg == "--port") {
            char* end = nullptr;
            // strtol with the end-pointer check rejects "", "80x" and "8 0". The range 0..65535
            // keeps 0, which the usage text describes as picking a free port.
            long parsed = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || parsed < 0 || parsed > 65535) return usage(argv[0]);
            port = static_cast<int>(parsed);
        } else if (arg == "--fixtures") {
            fixtures = value;
        } else if (arg == "--many-phones") {
            char* end = nullptr;
            // An overflowing number makes strtol return LONG_MAX, which is above the 1000000 cap,
            // so it is rejected like any other out-of-range count.
            manyPhones = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || manyPhones < 0 || manyPhones > 1000000)
                return usage(argv[0]);
        } else if (arg == "--many-plans") {
            char* end = nullptr;
            manyPlans = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || manyPlans < 0 || manyPlans > 100000) return usage(argv[0]);
        } else {
            return usage(argv[0]);
        }
    }
    // The host is checked only after every option is parsed, so a bad host and a bad option report
    // differently. Both exit with 2.
    if (!standin::isLoopbackHost(host)) {
        std::cerr << "tlr_service_standin: refusing to serve on " << host << ": loopback addresses only\n";
        return 2;
    }

    // Block the stop signals before any server thread exists, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    standin::ServiceStandin service;
    try {
        // Fixtures load before the bulk additions, which the usage text describes as copies of the
        // first phone or plan. A count of 0 is passed on unchanged.
        service.state().loadFixtures(fixtures);
        service.state().addManyPhones(static_cast<std::size_t>(manyPhones));
        service.state().addManyPlans(static_cast<std::size_t>(manyPlans));
        service.setLogger([](const std::string& line) { std::cerr << line << '\n'; });
        // The demo serves the client as the real service does: compressed.
        service.setCompressAnswers(true);
        service.start(port, host);
    } catch (const std::exception& e) {
        std::cerr << "tlr_service_standin: " << e.what() << '\n';
        return 1;
    }
    // std::endl flushes, so a process reading stdout sees the address as soon as the server is up.
    std::cout << "tlr_service_standin listening on " << service.baseUrl() << std::endl;

    int received = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives. Either signal leads to the same
    // stop and an exit status of 0.
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
