// A test program that starts its test server, says "ready" on standard output and then either ends
// ("start") or waits to be killed ("hold"). A failed start is told on standard error, with status 1.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "support/PgServer.h"

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test that watches it
    try {
        PgServer::instance();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "hold") == 0)
        for (;;) ::pause();
    return 0;
}
