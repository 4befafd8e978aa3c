// The skin site's main and image addresses, the bundled site behind them, the command-line
// options that point them elsewhere, and the bounds of the windows' fetches.
#include "app/siteaddresses.h"

#include <QUrl>

#include <cstdio>
#include <memory>

#include "skinsite/skinsite.h"

namespace quelvo::app {
namespace {

// The sites in effect, as configureSites last set them; the address functions read them on every
// call, so a later configureSites changes the next answer.
SiteOptions g_options;
std::unique_ptr<skinsite::SkinSite> g_site;
// Set when a start was tried and failed: bundledAddress then tries no more until stopBundledSite
// clears it, so the error is printed once.
bool g_siteFailed = false;
// Default-built bounds until setWindowFetchOptions replaces them.
http::FetchOptions g_fetchOptions;

// An http or https address with a host, with its closing "/"; empty when it is not one.
std::string siteAddress(const QString& value) {
    // Strict parsing makes a malformed value invalid instead of correcting it, so it is refused
    // below.
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return {};
    }
    std::string address = value.toStdString();
    if (!address.ends_with('/'))
        address += '/';
    return address;
}

Text bundledAddress() {
    // Only the first call starts the site; later ones return its base address again, or empty text
    // after a failure.
    if (!g_site && !g_siteFailed) {
        // The site serves this run alone: other accounts are turned away at once, and every
        // address carries a secret no other process can guess.
        skinsite::Options options;
        options.ownAccountOnly = true;
        options.secretPath = skinsite::randomSecretPath();
        auto site = std::make_unique<skinsite::SkinSite>(options);
        // An empty secret path counts as a failure too: such a site is not kept and its address is
        // never given out.
        if (!options.secretPath.empty() && site->start()) {
            g_site = std::move(site);
        } else {
            // Reported once; the windows then fetch nothing and show nothing, as with a dead site.
            g_siteFailed = true;
            std::fprintf(stderr, "quelvo: the bundled skin site cannot start: %s\n",
                         site->errorString().c_str());
        }
    }
    return g_site ? Text::fromUtf8(g_site->baseUrl()) : Text();
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.help = true;
            continue;
        }
        if (argument == QLatin1String("--exit-after-shown")) {
            line.exitAfterShown = true;
            continue;
        }
        if (argument == QLatin1String("--site-at-start")) {
            line.siteAtStart = true;
            continue;
        }
        if (argument == QLatin1String("--from-menu")) {
            line.fromMenu = true;
            continue;
        }
        std::string* target = nullptr;
        // The part before the first "=", or the whole argument when it has none.
        QString name = argument.section(QLatin1Char('='), 0, 0);
        if (name == QLatin1String("--site"))
            target = &line.sites.site;
        else if (name == QLatin1String("--image-site"))
            target = &line.sites.imageSite;
        if (!target) {
            line.warnings.push_back("unknown argument " + argument.toStdString() + " ignored");
            continue;
        }
        QString value;
        if (argument.contains(QLatin1Char('='))) {
            value = argument.section(QLatin1Char('='), 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            line.error = name.toStdString() + " needs an address";
            return line;
        }
        *target = siteAddress(value);
        // Parsing stops at the first error; later arguments are not read.
        if (target->empty()) {
            line.error =
                name.toStdString() + ": not an http or https address: " + value.toStdString();
            return line;
        }
    }
    return line;
}

std::string usageText() {
    return "Usage: quelvo [options]\n"
           "Makes a Qzone skin picture on a skin site and saves it to the desktop.\n"
           "\n"
           "Options:\n"
           "  --site URL        the skin site's main address (index page, previews\n"
           "                    img/pifu/bgN.gif, template pages N.html); by default Quelvo\n"
           "                    starts its bundled site on a free 127.0.0.1 port\n"
           "  --image-site URL  where finished pictures bg/QQ.gif are fetched; by default the\n"
           "                    --site address, else the bundled site\n"
           "  --from-menu       work in $XDG_DATA_HOME/quelvo (~/.local/share/quelvo) instead\n"
           "                    of the current folder; the menu entry starts Quelvo so\n"
           "  -h, --help        print this and exit\n"
           "  --version         print the version and exit\n"
           "\n"
           "Flags for the embedded browser engine go in QTWEBENGINE_CHROMIUM_FLAGS.\n";
}

void configureSites(const SiteOptions& options) {
    g_options = options;
}

Text mainAddress() {
    // The bundled site starts here, at the first ask, only when no --site was given.
    return g_options.site.empty() ? bundledAddress() : Text::fromUtf8(g_options.site);
}

Text imageAddress() {
    if (!g_options.imageSite.empty())
        return Text::fromUtf8(g_options.imageSite);
    // With neither option this falls through to the bundled site, which may start it.
    return mainAddress();
}

bool makesOnBundledSite() {
    // Depends on --site alone: --image-site changes where pictures are fetched, not where makes
    // go.
    return g_options.site.empty();
}

skinsite::SkinSite* bundledSite() {
    return g_site.get();
}

void stopBundledSite() {
    if (g_site) {
        g_site->stop();
        g_site.reset();
    }
    // Clearing the failure lets the next ask for an address try a fresh start.
    g_siteFailed = false;
}

const http::FetchOptions& windowFetchOptions() {
    return g_fetchOptions;
}

void setWindowFetchOptions(const http::FetchOptions& options) {
    // Copied, so later changes to the caller's value do not reach the windows.
    g_fetchOptions = options;
}

}  // namespace quelvo::app
