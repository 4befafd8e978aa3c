// The program on the desktop: Qt's own texts in the user's language, and the folder a menu start
// works in.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/qttranslations.h"
#include "app/workfolder.h"

namespace quelvo::app {
namespace {

QString okText() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), QStringLiteral("x"),
                    QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}

// Under a Chinese locale the boxes' button reads as the instructions say ("点确定"), and the edit
// boxes' menu is Chinese; the translations go with their owner.
TEST(QtTranslationsTest, ChineseLocaleGivesChineseButtonsForItsLifetime) {
    const QString english = okText();
    {
        const QtTranslations translations{QLocale(QLocale::Chinese, QLocale::China)};
        ASSERT_TRUE(translations.installed())
            << "Qt's translations (qt6-translations-l10n) missing";
        EXPECT_EQ(okText(), QStringLiteral("确定"));
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        bool chinese = false;
        for (QAction* action : menu->actions())
            chinese = chinese || action->text().contains(QStringLiteral("粘贴"));
        EXPECT_TRUE(chinese) << "the edit menu is not translated";
    }
    EXPECT_EQ(okText(), english);

    const QtTranslations none{QLocale::c()};
    EXPECT_FALSE(none.installed());
    EXPECT_EQ(okText(), english);
}

struct FolderCase {
    const char* name;
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    std::string folder;
};

class MenuWorkFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        save("XDG_DATA_HOME", m_xdg);
        save("HOME", m_home);
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", m_xdg);
        restore("HOME", m_home);
    }
    static void save(const char* name, std::optional<std::string>& into) {
        if (const char* value = std::getenv(name))
            into = value;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> m_xdg, m_home;
};

// XDG_DATA_HOME counts only as an absolute path, as the base directory rules say.
TEST_P(MenuWorkFolderTest, FollowsTheBaseDirectoryRules) {
    restore("XDG_DATA_HOME", GetParam().xdgDataHome);
    restore("HOME", GetParam().home);
    EXPECT_EQ(menuWorkFolder(), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, MenuWorkFolderTest,
    ::testing::Values(
        FolderCase{"DataHome", "/d/data", "/home/u", "/d/data/quelvo"},
        FolderCase{"DataHomeWithSlash", "/d/data/", "/home/u", "/d/data/quelvo"},
        FolderCase{"NoDataHome", std::nullopt, "/home/u", "/home/u/.local/share/quelvo"},
        FolderCase{"EmptyDataHome", "", "/home/u", "/home/u/.local/share/quelvo"},
        FolderCase{"RelativeDataHome", "data", "/home/u", "/home/u/.local/share/quelvo"},
        FolderCase{"RelativeHome", std::nullopt, "home", ""},
        FolderCase{"Nothing", std::nullopt, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelvo::app
