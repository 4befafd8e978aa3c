// quelvo-skinsite: the bundled skin site as a standalone server on 127.0.0.1.
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quelvo/version.h"
#include "skinsite/quitonsignals.h"
#include "skinsite/skinsite.h"

namespace {

// Writes to whichever stream it is given: stdout for --help, stderr after a bad argument.
void usage(FILE* out) {
    std::fputs(
        "usage: quelvo-skinsite [--port N] [--data-dir DIR] [--max-pictures N] [--no-alert]\n"
        "                       [--own-account-only] [--secret-path] [--help] [--version]\n"
        "  --port N          port on 127.0.0.1, 0 for any free port (default 0)\n"
        "  --data-dir DIR    folder for finished pictures (default: a fresh temporary folder)\n"
        "  --max-pictures N  finished pictures kept (default 500)\n"
        "  --no-alert        no success dialog on the make result page\n"
        "  --own-account-only  close connections from other local accounts at once\n"
        "  --secret-path     serve below a random path; the address printed carries it\n",
        out);
}

// Reads base 10 and fails on an empty text (end == text), trailing characters (*end), overflow
// (errno set to ERANGE) or a value outside lo..hi; `*out` is written only on success. For example,
// "80x" stops at 'x', and "70000" for --port is above 65535.
bool parseNumber(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < lo || value > hi)
        return false;
    *out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    quelvo::skinsite::Options options;
    // An option that takes a value also consumes the next argument. A missing or rejected value
    // falls through to the bad-argument branch, so "--port" as the last argument exits with status
    // 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long value = 0;
        if (arg == "--port" && hasValue && parseNumber(argv[i + 1], 0, 65535, &value)) {
            options.port = static_cast<int>(value);
            ++i;
        } else if (arg == "--data-dir" && hasValue && argv[i + 1][0]) {
            options.dataDir = argv[++i];
        } else if (arg == "--max-pictures" && hasValue &&
                   parseNumber(argv[i + 1], 1, 1000000, &value)) {
            options.maxPictures = static_cast<std::size_t>(value);
            ++i;
        } else if (arg == "--no-alert") {
            options.alertOnMake = false;
        } else if (arg == "--own-account-only") {
            options.ownAccountOnly = true;
        } else if (arg == "--secret-path") {
            // Each --secret-path draws a fresh random path, so the last one given wins.
            options.secretPath = quelvo::skinsite::randomSecretPath();
            if (options.secretPath.empty()) {
                std::fputs("quelvo-skinsite: no random bytes for the secret path\n", stderr);
                return 1;
            }
        } else if (arg == "--version") {
            // --version and --help exit at once, but only after every earlier argument has parsed.
            std::printf("quelvo-skinsite %s\n", QUELVO_VERSION);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "quelvo-skinsite: bad argument: %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

    // Texts are painted with fonts, which needs a GUI application but no screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);

    // A false return ends with status 1, and perror reports errno.
    if (!quelvo::skinsite::quitOnTerminationSignals(app)) {
        std::perror("quelvo-skinsite: signal handlers");
        return 1;
    }

    quelvo::skinsite::SkinSite site(options);
    if (!site.start()) {
        std::fprintf(stderr, "quelvo-skinsite: %s\n", site.errorString().c_str());
        return 1;
    }
    // Flushed at once because stdout is fully buffered when it is a pipe, and a reader waiting for
    // the address would otherwise block until exit.
    std::printf("%s\n", site.baseUrl().c_str());
    std::fflush(stdout);
    // The site is stopped only after the event loop returns, and exec's exit code becomes the
    // process's.
    const int code = app.exec();
    site.stop();
    return code;
}
