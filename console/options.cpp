// The console's own command-line options: --help and --version.
#include "console/options.h"

#include <cstdio>
#include <cstring>

#include "quelvo/version.h"

namespace quelvo::console {

// Looks at the arguments from left to right and acts on the first of --version, --help or -h. The
// caller gets an exit code to return at once, or nullopt to go on and start the browser. Any other
// argument is left alone and later reaches QApplication.
std::optional<int> answerInfoOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Matching is exact: "--version=x" or "-V" does not match. For "quelvo-console -h
        // --version" only the usage is printed, because -h comes first.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quelvo-console %s\n", QUELVO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(
                "Usage: quelvo-console [--help] [--version]\n"
                "Hosts one browser control and runs WebPage operations read as JSON lines from\n"
                "standard input, answering one JSON line each on standard output:\n"
                "  {\"id\": 1, \"op\": \"load\", \"args\": [\"http://127.0.0.1:8080/1.html\"]}\n"
                "  {\"id\":1,\"result\":true}\n"
                "Console operations: load, wait, waitForLoad, waitFor, screenshot,\n"
                "browserWindow, release, quit; get, put, call and member work the members of\n"
                "references; every other operation is a WebPage one, or \"oN.Method\" on a\n"
                "companion object.\n"
                "Page dialogs are answered with OK and reported on standard error.\n"
                "Browser-engine flags go in QTWEBENGINE_CHROMIUM_FLAGS.\n",
                stdout);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace quelvo::console
