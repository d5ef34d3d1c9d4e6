// The settings' defaults, load rules and their registry values.
#include "grelmdesk/shell/profile_settings.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

using grelm::platform::Hive;
using grelm::platform::RegistryKey;

class ProfileSettingsTest : public testing::DeskTest {
 protected:
  // Creates the key if it is absent, so a test can store a value before loading or read one after
  // saving. Each call gets its own handle to the same key.
  RegistryKey key() { return *RegistryKey::create(Hive::CurrentUser, kSettingsKey); }
};

TEST_F(ProfileSettingsTest, DefaultsWithoutAnyValue) {
  const ProfileSettings settings = load_profile_settings("/home/user/images");
  EXPECT_EQ(settings.default_folder, "/home/user/images");
  EXPECT_EQ(settings.column_widths, (std::array<int, 8>{138, 56, 56, 50, 62, 62, 62, 218}));
  EXPECT_EQ(settings.list_style, 2);
  EXPECT_TRUE(settings.player_visible);
  EXPECT_EQ(settings.player_x, 480);
  EXPECT_EQ(settings.player_y, 280);
}

// Column widths below 3, including 0xFFFFFFFF read as -1, become 3. The list style is held between
// 0 and 2, so 7 loads as 2 and -1 as 0. PlayerX keeps its sign, so 0xFFFFFFF6 loads as -10.
TEST_F(ProfileSettingsTest, LoadRules) {
  struct Case {
    const char* value;
    std::uint32_t stored;
    int loaded;
  };
  const Case cases[] = {
      {"LenTitle", 0, 3},         {"LenTitle", 3, 3},           {"LenTitle", 4, 4},
      {"LenPath", 0xFFFFFFFF, 3}, {"LastStyle", 7, 2},          {"LastStyle", 0xFFFFFFFF, 0},
      {"LastStyle", 1, 1},        {"PlayerX", 0xFFFFFFF6, -10},
  };
  for (const Case& c : cases) {
    // Values from earlier cases stay in the key. That does no harm, because each case reads back
    // only the field that its own value name fills.
    key().set_dword(c.value, c.stored);
    const ProfileSettings settings = load_profile_settings("");
    const std::string name = c.value;
    // Picks the field that belongs to the value name. The title is column 0 and the path column 7;
    // any name not listed falls through to the list style, so a case for a new value needs its own
    // branch.
    const int loaded = name == "LenTitle"  ? settings.column_widths[0]
                       : name == "LenPath" ? settings.column_widths[7]
                       : name == "PlayerX" ? settings.player_x
                                           : settings.list_style;
    EXPECT_EQ(loaded, c.loaded) << c.value << " = " << c.stored;
  }
}

// Only one separator goes: a drive followed by two backslashes keeps one of them. "/" stays whole,
// since without its separator the root would have no name left.
TEST_F(ProfileSettingsTest, DefaultFolderLosesOneTrailingSeparator) {
  const std::pair<const char*, const char*> cases[] = {{"C:\\Images\\", "C:\\Images"},
                                                       {"C:\\Images", "C:\\Images"},
                                                       {"C:\\\\", "C:\\"},
                                                       {"", ""},
                                                       {"/data/images/", "/data/images"},
                                                       {"/", "/"}};
  for (const auto& [stored, loaded] : cases) {
    // The value name has to match letter for letter what the load and save code uses; with another
    // spelling the stored folder would not be found.
    key().set_string("Defaul Folder", stored);
    EXPECT_EQ(load_profile_settings("/elsewhere").default_folder, loaded) << stored;
  }
}

TEST_F(ProfileSettingsTest, SavedValuesAreNamedRegistryValues) {
  ProfileSettings settings;
  settings.default_folder = "/data/images";
  // Every width is different, so a value written under the wrong name shows up: LenAuthor must
  // hold 30, the third column.
  settings.column_widths = {10, 20, 30, 40, 50, 60, 70, 80};
  settings.list_style = 1;
  // The opposite of the default, so reading false back proves that the value was stored and not
  // just filled in.
  settings.player_visible = false;
  settings.player_x = 12;
  settings.player_y = 34;
  save_profile_settings(settings);
  const RegistryKey saved = key();
  EXPECT_EQ(saved.query_string("Defaul Folder"), "/data/images");
  EXPECT_EQ(saved.query_dword("LenAuthor"), 30u);
  EXPECT_EQ(saved.query_dword("LastStyle"), 1u);
  EXPECT_EQ(saved.query_dword("ViewPlayer"), 0u);
  EXPECT_EQ(saved.query_dword("PlayerY"), 34u);
  const ProfileSettings loaded = load_profile_settings("");
  EXPECT_EQ(loaded.column_widths, settings.column_widths);
  EXPECT_EQ(loaded.default_folder, settings.default_folder);
  EXPECT_FALSE(loaded.player_visible);
}

}  // namespace
}  // namespace grelmdesk
