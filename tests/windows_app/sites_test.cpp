// The program's site options: parsing, which addresses they give, when the bundled site starts,
// and the program's answer to --help, to a bad option and to an unknown argument.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "app/siteaddresses.h"
#include "platform/http/fetch.h"
#include "skinsite/skinsite.h"

namespace quelvo::app {
namespace {

// One parse case: `name` is the test's name and also decides the warning check, since only the
// case named "Unknown" expects warnings; `site` and `imageSite` are the addresses after parsing,
// with a trailing slash added where it was missing.
struct ParseCase {
    const char* name;
    QStringList arguments;
    std::string site;
    std::string imageSite;
    bool help;
    bool error;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheProgramsOptions) {
    const ParseCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.arguments);
    // An error is reported exactly when the error text is non-empty; the text is printed when the
    // check fails, so a wrong refusal shows its reason.
    EXPECT_EQ(!line.error.empty(), c.error) << line.error;
    // Once a case is refused, its addresses and help flag are not checked, so an error case's
    // other fields only fill the struct.
    if (c.error)
        return;
    EXPECT_EQ(line.sites.site, c.site);
    EXPECT_EQ(line.sites.imageSite, c.imageSite);
    EXPECT_EQ(line.help, c.help);
    // Ties the expected warnings to the case name: "--sight" is unknown, so it must warn while
    // still parsing without error.
    EXPECT_EQ(line.warnings.empty(), std::string(c.name) != "Unknown");
}

INSTANTIATE_TEST_SUITE_P(
    Sites, ParseTest,
    ::testing::Values(
        ParseCase{"None", {}, "", "", false, false},
        ParseCase{"SiteGetsItsSlash",
                  {"--site", "http://skins.example:8080"},
                  "http://skins.example:8080/",
                  "",
                  false,
                  false},
        ParseCase{"BothWithEquals",
                  {"--site=http://a.example/skins/", "--image-site=https://b.example/img"},
                  "http://a.example/skins/",
                  "https://b.example/img/",
                  false,
                  false},
        ParseCase{"Help", {"--help"}, "", "", true, false},
        ParseCase{"ShortHelp", {"-h"}, "", "", true, false},
        ParseCase{"TestHookPasses", {"--exit-after-shown"}, "", "", false, false},
        ParseCase{"MissingValue", {"--site"}, "", "", false, true},
        ParseCase{"NotWeb", {"--image-site", "ftp://a.example/"}, "", "", false, true},
        ParseCase{"NoHost", {"--site", "http://"}, "", "", false, true},
        ParseCase{"NotAnAddress", {"--site", "skins"}, "", "", false, true},
        // Warned about, not refused: see ProgramOptions.
        ParseCase{"Unknown", {"--sight", "http://a.example/"}, "", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

class AddressTest : public ::testing::Test {
protected:
    // Restores the default options after each test, so a test that configured other sites leaves
    // none of them to the next.
    void TearDown() override { configureSites({}); }
};

// By default both addresses are the bundled site's, started at the first ask and answering.
TEST_F(AddressTest, DefaultIsTheBundledSiteStartedOnFirstUse) {
    // Stopping first lets the test see the bundled site start on the first address request rather
    // than inherit a running one.
    stopBundledSite();
    configureSites({});
    EXPECT_EQ(bundledSite(), nullptr);
    const Text main = mainAddress();
    ASSERT_NE(bundledSite(), nullptr);
    EXPECT_EQ(main, Text::fromUtf8(bundledSite()->baseUrl()));
    // With no options, the image address falls back to the same bundled address.
    EXPECT_EQ(imageAddress(), main);
    EXPECT_TRUE(main.toUtf8().starts_with("http://127.0.0.1:"));
    EXPECT_TRUE(main.toUtf8().ends_with("/"));
    EXPECT_NE(http::fetch(main).find("Quelvo 皮肤站"), std::string::npos);
    // Below a secret path of its own: the site's root and another run's address find nothing.
    const std::string address = main.toUtf8();
    const std::string root = address.substr(0, address.find('/', 7) + 1);
    // The rest is 33 bytes, a 32-character secret segment plus the closing slash checked above.
    EXPECT_EQ(address.size(), root.size() + 33) << address;
    EXPECT_EQ(http::fetch(Text::fromUtf8(root)).find("Quelvo 皮肤站"), std::string::npos);
    // A freshly drawn secret path stands in for another run's address; it differs from this run's,
    // so it serves nothing.
    EXPECT_EQ(http::fetch(Text::fromUtf8(root + skinsite::randomSecretPath() + "/")).find("Quelvo"),
              std::string::npos);
}

struct SitesCase {
    const char* name;
    SiteOptions options;
    // Expected addresses; "bundled" stands for the bundled site's.
    std::string main;
    std::string image;
    bool bundledStarts;
};

// Inherits AddressTest so each parameterised case also gets the reset in TearDown.
class SitesTest : public AddressTest, public ::testing::WithParamInterface<SitesCase> {};

TEST_P(SitesTest, OptionsChooseTheAddresses) {
    const SitesCase& c = GetParam();
    stopBundledSite();
    configureSites(c.options);
    // The addresses are read before `bundledSite()` is checked, because reading the main address
    // is what starts the bundled site.
    const std::string main = mainAddress().toUtf8();
    const std::string image = imageAddress().toUtf8();
    EXPECT_EQ(bundledSite() != nullptr, c.bundledStarts);
    const std::string bundled = bundledSite() ? bundledSite()->baseUrl() : "";
    // "bundled" is replaced by the running site's base URL, which is only known at run time.
    EXPECT_EQ(main, c.main == "bundled" ? bundled : c.main);
    EXPECT_EQ(image, c.image == "bundled" ? bundled : c.image);
}

// A site alone serves images too; an image site alone leaves the main address to the bundled site,
// which therefore starts.
INSTANTIATE_TEST_SUITE_P(Sites, SitesTest,
                         ::testing::Values(SitesCase{"SiteAlone",
                                                     {"http://a.example/", ""},
                                                     "http://a.example/",
                                                     "http://a.example/",
                                                     false},
                                           SitesCase{"Both",
                                                     {"http://a.example/", "http://b.example/"},
                                                     "http://a.example/",
                                                     "http://b.example/",
                                                     false},
                                           SitesCase{"ImageSiteAlone",
                                                     {"", "http://b.example/"},
                                                     "bundled",
                                                     "http://b.example/",
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program itself: --help prints the options, a bad option ends it with an error.
TEST(ProgramOptions, HelpAndBadOptions) {
    // A throwaway working directory keeps whatever the program writes relative to it out of the
    // test's own directory.
    QTemporaryDir cwd;
    QProcess program;
    program.setWorkingDirectory(cwd.path());
    program.start(QUELVO_EXECUTABLE, {"--help"});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString help = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(help.contains("--site URL")) << help.toStdString();
    EXPECT_TRUE(help.contains("--image-site URL"));

    // The same QProcess is restarted only after the previous run has finished.
    program.start(QUELVO_EXECUTABLE, {"--site", "ftp://a.example/"});
    ASSERT_TRUE(program.waitForFinished(20000));
    // Exit code 2 marks a refused option, unlike the 0 from --help.
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).contains("--site"));

    // A file handed over by "open with" is warned about, and the window still opens.
    program.start(QUELVO_EXECUTABLE, {"notes.txt", "--exit-after-shown"});
    // A longer limit than above, because this run opens the window rather than exiting at once.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    // "shown_ms" on standard output shows the window really opened despite the unknown argument.
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).contains("shown_ms"));
    EXPECT_TRUE(
        QString::fromUtf8(program.readAllStandardError()).contains("unknown argument notes.txt"));
}

}  // namespace
}  // namespace quelvo::app
