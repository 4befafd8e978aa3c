// The make endpoint: pictures stored per QQ number, the texts really drawn, every bad input
// refused without a write, and the bound on stored pictures.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/skinsite/giftools.h"
#include "tests/skinsite/sitefixture.h"
#include "tests/support/gifcomments.h"

namespace quelvo::test {
namespace {

namespace fs = std::filesystem;

// Builds text of an exact character count, such as 64 or 65, from one character. A count of zero
// or less gives an empty string.
std::string repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Adds make(), which posts a form and then fetches the stored picture back over HTTP, so tests
// compare what is actually served.
class MakeTest : public SiteTest {
protected:
    // Makes a picture and returns its bytes as served.
    std::string make(const FormFields& form) {
        // A missing response or a missing picture records a failure and returns an empty string. A
        // caller's decodeGif then fails as well instead of reading a null response.
        auto res = post(form);
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200) << res->body;
        std::string qq;
        // If several "qq" fields are present the last one wins. With none, the fetch asks for
        // "/bg/.gif".
        for (const auto& [name, value] : form) {
            if (name == "qq")
                qq = value;
        }
        auto picture = get("/bg/" + qq + ".gif");
        EXPECT_TRUE(picture);
        if (!picture)
            return {};
        EXPECT_EQ(picture->status, 200);
        return picture->body;
    }
};

TEST_F(MakeTest, StoresTheFinishedPictureUnderTheQqNumber) {
    auto res = post(profileForm("123456789", 7));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(res->body.find("皮肤制作成功"), std::string::npos);
    EXPECT_EQ(res->body.find("alert("), std::string::npos) << "the dialog was switched off";

    auto picture = get("/bg/123456789.gif");
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/gif");
    EXPECT_EQ(picture->get_header_value("Cache-Control"), "no-store");
    DecodedGif gif = decodeGif(picture->body);
    ASSERT_TRUE(gif.ok);
    // rfind with position 0 only matches at the start, so this is a prefix check for the GIF89a
    // signature.
    EXPECT_EQ(picture->body.rfind("GIF89a", 0), 0u);
    EXPECT_GE(gif.frames, 2);
    // Twice the making window's 232 x 320 picture box, so it shows unstretched.
    EXPECT_EQ(gif.width, 464);
    EXPECT_EQ(gif.height, 640);

    // On disk exactly as served, and no temporary file left beside it.
    auto files = folderContents(dataDir());
    // folderContents lists folders with a trailing slash and empty content. This map therefore
    // says the data folder holds just "bg/" and the one picture.
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"bg/", ""},
                                                         {"bg/123456789.gif", picture->body}}));
}

TEST_F(MakeTest, TheProfileTextsAreDrawnWithAChineseFont) {
    EXPECT_EQ(m_site->fontFamily(), "Noto Sans CJK SC");
    FormFields form = profileForm("10001", 3);
    // An empty nickname is the baseline. Every pixel that differs from it is the nickname's
    // drawing.
    setField(form, "usernick", "");
    const std::string empty = make(form);
    // Same input, same picture but for the note of when it was made: the differences below come
    // from the texts alone, and a client can still tell the new picture from the old.
    const std::string again = make(form);
    EXPECT_NE(again, empty);
    EXPECT_EQ(withoutGifComments(again), withoutGifComments(empty));

    setField(form, "usernick", "测测测");
    const std::string first = make(form);
    setField(form, "usernick", "试试试");
    const std::string second = make(form);
    DecodedGif a = decodeGif(empty), b = decodeGif(first), c = decodeGif(second);
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    // 150 pixels for drawn against not drawn. The lower bound of 50 only has to separate two
    // different three-character strings in the same font.
    EXPECT_GT(differingPixels(a.first, b.first), 150) << "the nickname is not drawn";
    // Two different characters drawn alike means the font has no Chinese glyphs (boxes).
    EXPECT_GT(differingPixels(b.first, c.first), 50) << "Chinese characters are not drawn";

    // Each make replaced the picture of the same QQ number.
    EXPECT_EQ(folderContents(dataDir()).size(), 2u);
}

TEST_F(MakeTest, TheItemsStandOneALineInFormOrder) {
    // Changing one item at a time shows where each is drawn: twelve bands, top to bottom in the
    // form's order, one below the other, the values lined up in one column under the title.
    const FormFields base = profileForm("10001", 9);
    const DecodedGif plain = decodeGif(make(base));
    ASSERT_TRUE(plain.ok);
    QRect above, first;
    // For each field in turn, only that field is changed from `base`. changedArea then gives the
    // bounding box of the pixels that moved. The first field gets digits, because a number field
    // must stay a valid number; the others get "测试".
    for (std::size_t k = 0; k < skinsite::fieldCount; ++k) {
        const std::string id(skinsite::fieldIds[k]);
        FormFields changed = base;
        setField(changed, id, k == 0 ? "98765" : "测试");
        const DecodedGif gif = decodeGif(make(changed));
        ASSERT_TRUE(gif.ok) << id;
        const QRect area = changedArea(plain.first, gif.first);
        ASSERT_FALSE(area.isEmpty()) << id << " is not drawn";
        // With the 640-pixel-high picture these bounds are 40 pixels for the title and 53 for one
        // line of text.
        EXPECT_GT(area.top(), plain.first.height() / 16) << id << " reaches into the title";
        EXPECT_LT(area.height(), plain.first.height() / 12) << id << " is not on one line";
        if (k > 0) {
            // `above` holds the previous field's band, so each band must start below the one drawn
            // just before it.
            EXPECT_GT(area.top(), above.bottom())
                << id << " is not below " << skinsite::fieldIds[k - 1];
            // Glyphs start a few pixels apart; a second column would be half a picture away.
            EXPECT_NEAR(area.left(), first.left(), 12) << id << " is not in the values' column";
        } else {
            // The first field's band fixes the column every later value is measured against.
            first = area;
        }
        above = area;
    }
}

TEST_F(MakeTest, AcceptsSixtyFourCharactersInEveryField) {
    // 64 four-byte characters in eleven fields: about 8 KiB encoded, over the form size most
    // servers assume but within our body limit.
    FormFields form = profileForm("999999999999", 48);
    for (auto& [name, value] : form) {
        // qq and template are numbers, not free text, so they keep their valid values.
        if (name != "qq" && name != "template")
            value = repeat("😀", 64);
    }
    const std::string picture = make(form);
    EXPECT_TRUE(decodeGif(picture).ok);

    // A three-byte character at the same count of 64 is accepted too, so the limit counts
    // characters, not bytes.
    setField(form, "usernick", repeat("字", 64));
    EXPECT_TRUE(decodeGif(make(form)).ok);
}

// The content type defaults to a plain form, so only the media-type cases set their own.
struct Refused {
    const char* what;
    std::string body;
    int status;
    std::string contentType = "application/x-www-form-urlencoded";
};

// A valid form for 10001 with one field set to `value`.
std::string formWith(const std::string& name, const std::string& value) {
    FormFields form = profileForm("10001");
    setField(form, name, value);
    return formEncode(form);
}

// Drops every field named `name`, so the form lacks that field entirely.
std::string formWithout(const std::string& name) {
    FormFields form = profileForm("10001"), kept;
    for (auto& field : form) {
        if (field.first != name)
            kept.push_back(field);
    }
    return formEncode(kept);
}

// Appends rather than replaces. For an existing name, the form then carries that field twice.
std::string formPlus(const std::string& name, const std::string& value) {
    FormFields form = profileForm("10001");
    form.emplace_back(name, value);
    return formEncode(form);
}

// Every case is refused before a valid QQ number is known, so the earlier picture of 10001 must
// survive untouched. Numbers of 5 and 12 digits are accepted elsewhere, while 4 and 13 digits are
// refused here. An 8 KiB form passes, but the 20000-byte pad is over the body limit.
TEST_F(MakeTest, RefusalsThatNameNoValidNumberWriteNothing) {
    make(profileForm("10001"));
    const auto before = folderContents(dataDir());
    const std::string good = formEncode(profileForm("10001"));
    const Refused cases[] = {
        {"qq path", formWith("qq", "../x"), 400},
        {"qq path digits", formWith("qq", "../../12345"), 400},
        {"qq letter", formWith("qq", "12a45"), 400},
        {"qq empty", formWith("qq", ""), 400},
        {"qq four digits", formWith("qq", "1234"), 400},
        {"qq thirteen digits", formWith("qq", "1234567890123"), 400},
        {"qq space", formWith("qq", " 12345"), 400},
        {"qq fullwidth digits", formWith("qq", "１２３４５"), 400},
        {"qq missing", formWithout("qq"), 400},
        {"duplicate qq", formPlus("qq", "10002"), 400},
        {"duplicate same qq", formPlus("qq", "10001"), 400},
        {"empty body", "", 400},
        {"oversized body", good + "&pad=" + std::string(20000, 'a'), 413},
        {"not a form", good, 415, "text/plain"},
        {"multipart", good, 415, "multipart/form-data; boundary=x"},
    };
    auto c = client();
    c->set_keep_alive(true);  // refusals must leave the connection usable or close it cleanly
    for (const Refused& test : cases) {
        auto res = c->Post("/make", test.body, test.contentType.c_str());
        ASSERT_TRUE(res) << test.what;
        EXPECT_EQ(res->status, test.status) << test.what << ": " << res->body;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8") << test.what;
        EXPECT_EQ(res->body.find("制作成功"), std::string::npos) << test.what;
    }
    // The earlier picture of 10001 is still there, byte for byte.
    EXPECT_EQ(folderContents(dataDir()), before);
    // And the site still works.
    EXPECT_EQ(c->Get("/1.html")->status, 200);
}

// Each case makes 10001 again first, so there is always an earlier picture for the refusal to
// remove.
TEST_F(MakeTest, ARefusedMakeForAValidNumberRemovesItsEarlierPicture) {
    // Otherwise the program, fetching by number after the make, shows the old picture as new.
    const std::string good = formEncode(profileForm("10001"));
    const Refused cases[] = {
        {"field 65 characters", formWith("usernick", repeat("字", 65)), 400},
        {"field 65 ascii", formWith("userreflections", repeat("a", 65)), 400},
        {"invalid byte", formWith("usernick", "\xff"), 400},
        {"overlong slash", formWith("usernick", "\xc0\xaf"), 400},
        {"surrogate", formWith("usernick", "\xed\xa0\x80"), 400},
        {"truncated", formWith("usernick", "\xe5\xad"), 400},
        {"above U+10FFFF", formWith("usernick", "\xf4\x90\x80\x80"), 400},
        {"control character", formWith("usernick", "a\x01b"), 400},
        {"newline", formWith("userannouncement", "a\nb"), 400},
        {"tab", formWith("userannouncement", "a\tb"), 400},
        {"delete", formWith("usernick", "a\x7f"), 400},
        {"C1 next line", formWith("usernick", "a\xc2\x85"), 400},
        {"right-to-left override", formWith("usernick", "a\u202eb"), 400},
        {"left-to-right embedding", formWith("usernick", "\u202ab"), 400},
        {"isolate", formWith("useraddress", "\u2066x\u2069"), 400},
        {"pop isolate", formWith("useraddress", "x\u2069"), 400},
        {"line separator", formWith("userreflections", "a\u2028b"), 400},
        {"paragraph separator", formWith("userreflections", "a\u2029b"), 400},
        {"template 0", formWith("template", "0"), 400},
        {"template 49", formWith("template", "49"), 400},
        {"template x", formWith("template", "x"), 400},
        {"template empty", formWith("template", ""), 400},
        {"template missing", formWithout("template"), 400},
        {"field missing", formWithout("userreflections"), 400},
        {"unknown field", formPlus("evil", "1"), 400},
        {"bad escape", good + "&usernick=%zz", 400},
        {"cut escape", good.substr(0, good.rfind('=') + 1) + "%4", 400},
    };
    for (const Refused& test : cases) {
        make(profileForm("10001"));
        auto res = client()->Post("/make", test.body, test.contentType.c_str());
        ASSERT_TRUE(res) << test.what;
        EXPECT_EQ(res->status, test.status) << test.what << ": " << res->body;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8") << test.what;
        EXPECT_EQ(res->body.find("制作成功"), std::string::npos) << test.what;
        EXPECT_EQ(get("/bg/10001.gif")->status, 404) << test.what;
        EXPECT_EQ(folderContents(dataDir()), (std::map<std::string, std::string>{{"bg/", ""}}))
            << test.what;
    }
}

// With a content provider and no length, httplib sends the body in chunks. The size limit must
// hold without a Content-Length to check up front.
TEST_F(MakeTest, OversizedChunkedBodyIsRefused) {
    const auto before = folderContents(dataDir());
    std::string body = formEncode(profileForm("10001")) + "&pad=" + std::string(40000, 'a');
    std::size_t sent = 0;
    auto res = client()->Post(
        "/make",
        [&](std::size_t, httplib::DataSink& sink) {
            // Pieces are 4096 bytes. The last one is whatever remains, and done() is sent with it.
            std::size_t n = std::min<std::size_t>(4096, body.size() - sent);
            sink.write(body.data() + sent, n);
            sent += n;
            if (sent == body.size())
                sink.done();
            return true;
        },
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(folderContents(dataDir()), before);
}

// The file size limit applies to this whole process, including the site's own threads. Ignoring
// SIGXFSZ makes a write past the limit fail with an error instead of ending the test process.
TEST_F(MakeTest, AMakeThatCannotBeStoredReportsFailureAndRemovesTheEarlierPicture) {
    make(profileForm("10001"));
    {
        // A full disk, as the writing threads see it: no file may grow past 1 KiB.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit and the handler are restored before any ASSERT can return early, so later
        // steps and tests write normally.
        auto res = post(profileForm("10001", 2));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 500);
        EXPECT_EQ(res->body.find("制作成功"), std::string::npos);
    }
    EXPECT_EQ(get("/bg/10001.gif")->status, 404);
    EXPECT_EQ(folderContents(dataDir()), (std::map<std::string, std::string>{{"bg/", ""}}));

    // The picture folder replaced by a file: the write fails, and the page must say so.
    make(profileForm("10002"));
    // Replacing bg with an ordinary file makes storing the picture fail with the disk otherwise
    // fine.
    fs::remove_all(dataDir() / "bg");
    std::ofstream(dataDir() / "bg") << "not a folder";
    auto res = post(profileForm("10002"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body.find("制作成功"), std::string::npos);
    EXPECT_EQ(get("/bg/10002.gif")->status, 404);
}

TEST_F(MakeTest, FoldersRemovedUnderTheSiteAreMadeAgainForThisAccountAlone) {
    make(profileForm("10001"));
    // First only bg is removed, then the whole data folder. Each time the next make must recreate
    // what is missing with owner-only permissions, and 10001's picture is gone with it.
    for (const fs::path& gone : {dataDir() / "bg", dataDir()}) {
        fs::remove_all(gone);
        EXPECT_TRUE(decodeGif(make(profileForm("10002", 5))).ok) << gone;
        EXPECT_EQ(get("/bg/10001.gif")->status, 404) << "went with the folder";
        for (const fs::path& folder : {dataDir(), dataDir() / "bg"})
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    // Someone else took the name meanwhile (anyone may make a folder in /tmp): not used.
    ASSERT_EQ(::geteuid(), 0u) << "the test plays another account's folder through chown";
    // The data folder is rebuilt open to all and handed to another owner, and bg is removed. A
    // make would then have to create bg inside a folder this account does not own; it must refuse
    // with 500 and create nothing.
    fs::remove_all(dataDir());
    fs::create_directories(dataDir() / "bg");
    fs::permissions(dataDir(), fs::perms::all);
    ASSERT_EQ(::chown(dataDir().c_str(), 65534, 65534), 0);
    fs::remove(dataDir() / "bg");
    auto res = post(profileForm("10003"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(folderContents(dataDir()), (std::map<std::string, std::string>{}));
}

class BoundedMakeTest : public MakeTest {
protected:
    skinsite::Options siteOptions() const override {
        skinsite::Options options = MakeTest::siteOptions();
        // With room for three pictures, the fourth distinct number evicts the least recently made
        // one.
        options.maxPictures = 3;
        return options;
    }
};

TEST_F(BoundedMakeTest, KeepsOnlyTheNewestPictures) {
    for (const char* qq : {"10001", "10002", "10003"})
        make(profileForm(qq));
    make(profileForm("10001"));  // made again: now the newest
    make(profileForm("10004"));  // evicts 10002, the oldest
    make(profileForm("10005"));  // evicts 10003

    for (const char* qq : {"10002", "10003"})
        EXPECT_EQ(get("/bg/" + std::string(qq) + ".gif")->status, 404) << qq;
    for (const char* qq : {"10001", "10004", "10005"}) {
        EXPECT_EQ(get("/bg/" + std::string(qq) + ".gif")->status, 200) << qq;
    }
    auto files = folderContents(dataDir());
    // Three pictures plus the "bg/" folder entry.
    EXPECT_EQ(files.size(), 4u);  // the folder and three pictures
    EXPECT_TRUE(files.count("bg/10001.gif") && files.count("bg/10004.gif") &&
                files.count("bg/10005.gif"));
}

class AlertTest : public MakeTest {
protected:
    // Default Options instead of the fixture's. Under the fixture's options the first test finds
    // no alert( in the result page.
    skinsite::Options siteOptions() const override { return skinsite::Options{}; }
};

TEST_F(AlertTest, ResultPageShowsTheSuccessDialogByDefault) {
    auto res = post(profileForm("10001"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("alert(\"皮肤制作成功，请回到软件下载图片！\")"), std::string::npos);
}

class ManyMakesTest : public MakeTest {
protected:
    skinsite::Options siteOptions() const override {
        skinsite::Options options = MakeTest::siteOptions();
        // The cap matches the client count, so a concurrent make is never refused as busy.
        options.maxMakes = 8;  // one for every client below: none gets the busy page
        return options;
    }
};

// Eight clients each run twelve rounds on one keep-alive connection. Rounds 2, 5, 8 and 11 make a
// picture and the rest fetch a preview. qq is 20000 + t × 100 + i, so client 3's round 5 uses
// 20305 and no two makes share a number.
TEST_F(ManyMakesTest, ConcurrentPreviewsAndMakesAreAllAnswered) {
    constexpr int clients = 8, rounds = 12;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([this, t, &failures] {
            auto c = client();
            c->set_keep_alive(true);
            for (int i = 0; i < rounds; ++i) {
                // Cycles through the templates, staying within 1 to templateCount.
                const int number = (t * rounds + i) % skinsite::templateCount + 1;
                if (i % 3 == 2) {
                    const std::string qq = std::to_string(20000 + t * 100 + i);
                    auto made = c->Post("/make", formEncode(profileForm(qq, number)),
                                        "application/x-www-form-urlencoded");
                    auto picture = c->Get("/bg/" + qq + ".gif");
                    if (!made || made->status != 200 || !picture || picture->status != 200 ||
                        !decodeGif(picture->body).ok)
                        ++failures;
                } else {
                    auto preview = c->Get("/img/pifu/bg" + std::to_string(number) + ".gif");
                    if (!preview || preview->status != 200 || !decodeGif(preview->body).ok)
                        ++failures;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    // One stored picture per make: 8 × 12 / 3 = 32.
    EXPECT_EQ(folderContents(dataDir() / "bg").size(),
              static_cast<std::size_t>(clients * rounds / 3));
}

}  // namespace
}  // namespace quelvo::test
