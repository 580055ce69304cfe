#include "app/HeadlessApplication.h"
#include "app/StopSignals.h"
#include "core/Log.h"

#include <curl/curl.h>

#include <csignal>
#include <exception>
#include <fcntl.h>
#include <iostream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A service may start the server with standard input or output closed; the
// first file opened would then take that descriptor and the console would
// read the log file, or print into it.
void occupyClosedStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1)
            continue;
        int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    occupyClosedStandardDescriptors();
    // Peers' packets come and go in buffers of up to a mebibyte: taken from
    // pages of their own, they go back to the system when freed instead of
    // keeping the heap grown after the peers have gone. A fixed threshold
    // also stops the allocator from raising it after such frees.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // A reader that goes away (the console's output, a metagame pipe) makes
    // writes fail, which the writers report; it must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    installStopSignals();
    curl_global_init(CURL_GLOBAL_ALL);
    int status = 0;
    {
        HeadlessApplication application;
        std::vector<std::string> arguments(argv, argv + argc);
        try {
            application.initAndRun(arguments);
            application.shutdown();
        } catch (const std::exception& exception) {
            std::cout << "An exception has occurred!" << std::endl;
            std::cout << exception.what() << std::endl;
            // Standard output is often not kept: the log holds the reason too.
            log(std::string("ERROR, exception ended the program: ") + exception.what());
            status = 1;
        }
    }
    curl_global_cleanup();
    return status;
}
