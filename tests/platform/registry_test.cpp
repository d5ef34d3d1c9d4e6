// Registry keys and values as programs use them, checked against the hive files they leave.
#include "platform/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

using std::string_literals::operator""s;
using RegistryTest = testing::SysrootFixture;

TEST_F(RegistryTest, OpeningAMissingKeyFailsAndWritesNothing) {
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "Software\\Tessal"));
  EXPECT_FALSE(std::filesystem::exists(root()));
}

TEST_F(RegistryTest, CreateMakesParentsAndTheSystemRoot) {
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "Software\\Tessal\\GrelmCD"));
  EXPECT_TRUE(RegistryKey::open(Hive::LocalMachine, "Software"));
  EXPECT_TRUE(RegistryKey::open(Hive::LocalMachine, "Software\\Tessal"));
  EXPECT_TRUE(RegistryKey::open(Hive::LocalMachine, "Software\\Tessal\\GrelmCD"));
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "Software\\Other"));
  EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, "Software"));
  EXPECT_TRUE(std::filesystem::is_directory(root() / "WINDOWS" / "SYSTEM32" / "DRIVERS"));
  EXPECT_EQ(hive_text(Hive::LocalMachine),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Tessal]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Tessal\\GrelmCD]\n\n");
}

TEST_F(RegistryTest, InvalidKeyPathsAreRefused) {
  for (const std::string& path : {"\\Software"s, "Software\\"s, "Software\\\\Tessal"s, "A\nB"s,
                                  "A\0B"s, std::string(256, 'k')}) {
    EXPECT_FALSE(RegistryKey::create(Hive::LocalMachine, path)) << path;
    EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, path)) << path;
  }
}

TEST_F(RegistryTest, TheEmptyPathIsTheHiveRoot) {
  const std::optional<RegistryKey> root_key = RegistryKey::create(Hive::CurrentUser, "");
  ASSERT_TRUE(root_key);
  ASSERT_TRUE(root_key->set_dword("Top", 7));
  EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "")->query_dword("Top"), 7u);
  EXPECT_EQ(hive_text(Hive::CurrentUser),
            "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Top\"=dword:00000007\n\n");
}

TEST_F(RegistryTest, DwordsRoundTrip) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "K");
  ASSERT_TRUE(key);
  for (const std::uint32_t number : {0u, 10u, 0x80000000u, 0xffffffffu}) {
    ASSERT_TRUE(key->set_dword("n", number));
    EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, "K")->query_dword("n"), number);
  }
}

TEST_F(RegistryTest, StringsKeepTheirExactBytesAndLength) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "K");
  ASSERT_TRUE(key);
  const std::string strings[] = {
      "EF",          "EF\0"s, "a\0b"s, "say \"hi\" C:\\WINDOWS\\\0"s, "", "\0"s, "line\r\nbreak\0"s,
      "\xe9t\xe9\0"s};
  for (const std::string& data : strings) {
    ASSERT_TRUE(key->set_string("s", data));
    const std::optional<std::string> back =
        RegistryKey::open(Hive::LocalMachine, "K")->query_string("s");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), data.size());
    EXPECT_EQ(*back, data);
  }
}

TEST_F(RegistryTest, AssignedDriveLetterStoredWithLengthTwo) {
  const std::optional<RegistryKey> key =
      RegistryKey::create(Hive::LocalMachine, "Enum\\SCSI\\GRELM_CD");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->set_string("AssignedDL", "EF"));
  ASSERT_TRUE(key->set_string("WithZero", "EF\0"s));
  EXPECT_EQ(key->query_string("AssignedDL"), "EF");
  EXPECT_EQ(key->query_string("WithZero"), "EF\0"s);
  EXPECT_EQ(hive_text(Hive::LocalMachine),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\Enum]\n\n"
            "[HKEY_LOCAL_MACHINE\\Enum\\SCSI]\n\n"
            "[HKEY_LOCAL_MACHINE\\Enum\\SCSI\\GRELM_CD]\n"
            "\"AssignedDL\"=hex(1):45,46\n"
            "\"WithZero\"=\"EF\"\n\n");
}

TEST_F(RegistryTest, SmallHiveIsWrittenExactly) {
  const std::optional<RegistryKey> key =
      RegistryKey::create(Hive::CurrentUser, "Software\\Tessal\\GrelmCD");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->set_string("", "Grelm CD 2002\0"s));
  ASSERT_TRUE(key->set_string("Path", "C:\\Program Files\\\"Grelm\"\0"s));
  ASSERT_TRUE(key->set_dword("Drives", 2));
  ASSERT_TRUE(key->set_value("Serial", RegistryValue{kRegBinary, "\x01\xab"s}));
  ASSERT_TRUE(key->set_dword("drives", 3));
  EXPECT_EQ(hive_text(Hive::CurrentUser),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Tessal]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Tessal\\GrelmCD]\n"
            "@=\"Grelm CD 2002\"\n"
            "\"Path\"=\"C:\\\\Program Files\\\\\\\"Grelm\\\"\"\n"
            "\"Drives\"=dword:00000003\n"
            "\"Serial\"=hex:01,ab\n"
            "\n");
  EXPECT_FALSE(std::filesystem::exists(hive_path(root(), Hive::LocalMachine)));
}

TEST_F(RegistryTest, NamesCompareIgnoringCaseAndKeepTheirFirstCase) {
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "Software\\Tessal"));
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, "SOFTWARE\\tessal");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->set_dword("MixedCase", 1));
  ASSERT_TRUE(key->set_dword("MIXEDCASE", 2));
  EXPECT_EQ(key->query_dword("mixedcase"), 2u);
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "software\\TESSAL\\Sub"));
  EXPECT_EQ(hive_text(Hive::LocalMachine),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Tessal]\n"
            "\"MixedCase\"=dword:00000002\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Tessal\\Sub]\n\n");
}

TEST_F(RegistryTest, QueriesOfAnotherTypeOrMissingValueFail) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "K");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->set_string("text", "1234"));
  ASSERT_TRUE(key->set_dword("number", 1));
  ASSERT_TRUE(key->set_value("blob", RegistryValue{kRegBinary, "abcd"}));
  EXPECT_FALSE(key->query_dword("text"));
  EXPECT_FALSE(key->query_dword("blob"));
  EXPECT_FALSE(key->query_string("number"));
  EXPECT_FALSE(key->query_string("blob"));
  EXPECT_FALSE(key->query_string("absent"));
  EXPECT_EQ(key->query_value("blob"), (RegistryValue{kRegBinary, "abcd"}));
}

TEST_F(RegistryTest, DeleteValueRemovesItOnce) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "K");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->set_dword("a", 1));
  ASSERT_TRUE(key->set_dword("b", 2));
  EXPECT_TRUE(key->delete_value("A"));
  EXPECT_FALSE(key->delete_value("a"));
  EXPECT_FALSE(key->query_dword("a"));
  EXPECT_EQ(key->query_dword("b"), 2u);
}

TEST_F(RegistryTest, InvalidValueNamesAreRefused) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "K");
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->set_dword("a\nb", 1));
  EXPECT_FALSE(key->set_string("a\rb", "x"));
  EXPECT_FALSE(key->set_string("a\0b"s, "x"));
  EXPECT_EQ(hive_text(Hive::LocalMachine), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n\n");
}

TEST_F(RegistryTest, WritesToAKeyDeletedMeanwhileFailWithoutRecreatingIt) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "Gone\\Child");
  ASSERT_TRUE(key);
  const HiveFile file(hive_path(root(), Hive::LocalMachine), "HKEY_LOCAL_MACHINE");
  ASSERT_TRUE(file.update([](RegistryNode& hive_root) { return hive_root.remove_subkey("gone"); }));
  EXPECT_FALSE(key->set_dword("v", 1));
  EXPECT_FALSE(key->query_dword("v"));
  EXPECT_EQ(hive_text(Hive::LocalMachine), "REGEDIT4\n\n");
}

TEST_F(RegistryTest, ACorruptHiveIsNeitherReadNorOverwritten) {
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "K"));
  const std::string corrupt = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=dword:xyz\n";
  std::ofstream(hive_path(root(), Hive::LocalMachine), std::ios::binary) << corrupt;
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "K"));
  EXPECT_FALSE(RegistryKey::create(Hive::LocalMachine, "Other"));
  EXPECT_EQ(hive_text(Hive::LocalMachine), corrupt);
}

TEST_F(RegistryTest, AHiveHoldingAnotherHivesKeysIsRefused) {
  ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, "K"));
  std::ofstream(hive_path(root(), Hive::CurrentUser), std::ios::binary)
      << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n";
  EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, "K"));
}

TEST_F(RegistryTest, UpdatesLeaveOnlyTheHiveAndItsLockFile) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "K");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->set_dword("a", 1));
  std::vector<std::string> hive_files;
  for (const auto& entry : std::filesystem::directory_iterator(root() / "WINDOWS")) {
    if (entry.is_regular_file()) {
      hive_files.push_back(entry.path().filename().string());
    }
  }
  std::sort(hive_files.begin(), hive_files.end());
  EXPECT_EQ(hive_files, (std::vector<std::string>{"SYSTEM.reg", "SYSTEM.reg.lock"}));
  struct stat status {};
  ASSERT_EQ(::stat(hive_path(root(), Hive::LocalMachine).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

struct FileIdentity {
  ino_t inode;
  timespec modified;
};

FileIdentity identity_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_ino, status.st_mtim};
}

TEST_F(RegistryTest, ChangesThatLeaveTheHiveAsItIsDoNotRewriteIt) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "Software\\K");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->set_dword("n", 5));
  ASSERT_TRUE(key->set_string("s", "text\0"s));
  const std::filesystem::path hive = hive_path(root(), Hive::LocalMachine);
  const std::string before = hive_text(Hive::LocalMachine);
  const FileIdentity original = identity_of(hive);
  const struct {
    const char* what;
    bool (*change)(const RegistryKey&);
  } unchanged[] = {
      {"create of an existing key",
       [](const RegistryKey&) {
         return RegistryKey::create(Hive::LocalMachine, "software\\k").has_value();
       }},
      {"create of an existing parent",
       [](const RegistryKey&) {
         return RegistryKey::create(Hive::LocalMachine, "Software").has_value();
       }},
      {"the same dword", [](const RegistryKey& k) { return k.set_dword("N", 5); }},
      {"the same string", [](const RegistryKey& k) { return k.set_string("s", "text\0"s); }},
  };
  for (const auto& change : unchanged) {
    EXPECT_TRUE(change.change(*key)) << change.what;
    const FileIdentity now = identity_of(hive);
    EXPECT_EQ(now.inode, original.inode) << change.what;
    EXPECT_EQ(now.modified.tv_sec, original.modified.tv_sec) << change.what;
    EXPECT_EQ(now.modified.tv_nsec, original.modified.tv_nsec) << change.what;
    EXPECT_FALSE(std::filesystem::exists(hive.string() + ".tmp")) << change.what;
    EXPECT_EQ(hive_text(Hive::LocalMachine), before) << change.what;
  }
  ASSERT_TRUE(key->set_dword("n", 6));
  EXPECT_NE(identity_of(hive).inode, original.inode);
  EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, "Software\\K")->query_dword("n"), 6u);
  EXPECT_FALSE(std::filesystem::exists(hive.string() + ".tmp"));
}

TEST_F(RegistryTest, AHiveEditStoresAllItsChangesTogether) {
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "Old")->set_string("gone", "x"));
  ASSERT_TRUE(edit_hive(Hive::LocalMachine, [](HiveEdit& edit) {
    return edit.set_string("New\\Key", "a", "one\0"s) && edit.set_string("Other", "b", "two") &&
           edit.forget_value("Old", "gone") && edit.forget_value("Missing", "v") &&
           edit.forget_value("Old", "never there");
  }));
  EXPECT_EQ(hive_text(Hive::LocalMachine),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\New]\n\n"
            "[HKEY_LOCAL_MACHINE\\New\\Key]\n"
            "\"a\"=\"one\"\n\n"
            "[HKEY_LOCAL_MACHINE\\Old]\n\n"
            "[HKEY_LOCAL_MACHINE\\Other]\n"
            "\"b\"=hex(1):74,77,6f\n\n");
}

TEST_F(RegistryTest, AFailedHiveEditStoresNothing) {
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "K"));
  const std::string before = hive_text(Hive::LocalMachine);
  const struct {
    const char* what;
    bool (*edit)(HiveEdit&);
  } failing[] = {
      {"an edit that gives up",
       [](HiveEdit& edit) { return edit.set_string("K", "v", "x") && false; }},
      {"an invalid key path",
       [](HiveEdit& edit) {
         return edit.set_string("K", "v", "x") && edit.set_string("K\\", "v", "x");
       }},
      {"an invalid value name",
       [](HiveEdit& edit) {
         return edit.set_string("K", "v", "x") && edit.set_string("K", "a\nb", "x");
       }},
      {"an invalid path to forget",
       [](HiveEdit& edit) {
         return edit.set_string("K", "v", "x") && edit.forget_value("\\K", "v");
       }},
  };
  for (const auto& edit : failing) {
    EXPECT_FALSE(edit_hive(Hive::LocalMachine, edit.edit)) << edit.what;
    EXPECT_EQ(hive_text(Hive::LocalMachine), before) << edit.what;
  }
}

TEST_F(RegistryTest, ForgettingInAnAbsentHiveMakesNoFile) {
  ASSERT_TRUE(edit_hive(Hive::CurrentUser,
                        [](HiveEdit& edit) { return edit.forget_value("Software\\K", "v"); }));
  EXPECT_TRUE(std::filesystem::is_directory(root() / "WINDOWS"));
  EXPECT_FALSE(std::filesystem::exists(hive_path(root(), Hive::CurrentUser)));
}

TEST_F(RegistryTest, AKeyKeepsTheSystemRootItWasOpenedIn) {
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, "K");
  ASSERT_TRUE(key);
  const testing::TempFolder other;
  const testing::ScopedEnv other_root("GRELM_SYSROOT", (other.path() / "sysroot").string());
  ASSERT_TRUE(key->set_dword("v", 1));
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "K"));
  EXPECT_NE(hive_text(Hive::LocalMachine).find("\"v\"=dword:00000001"), std::string::npos);
}

}  // namespace
}  // namespace grelm::platform
