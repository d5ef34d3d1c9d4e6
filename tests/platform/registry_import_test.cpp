// Importing registry files: everything of a valid file, nothing of a refused one.
#include "platform/registry_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/registry.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

class RegistryImportTest : public testing::SysrootFixture {
 protected:
  std::filesystem::path write_file(const std::string& text) const {
    const std::filesystem::path path = folder_.path() / "import.reg";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  testing::TempFolder folder_;
};

TEST_F(RegistryImportTest, ValuesGoIntoBothHives) {
  const auto error =
      import_registry_file(write_file("REGEDIT4\n\n"
                                      "[HKEY_LOCAL_MACHINE\\Software\\Tessal\\GrelmCD]\n"
                                      "\"NumDLWanted\"=dword:00000003\n\n"
                                      "[HKEY_CURRENT_USER\\Software\\Tessal Group]\n"
                                      "\"Name\"=\"Grelm\"\n"));
  ASSERT_FALSE(error) << error->message;
  EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, "Software\\Tessal\\GrelmCD")
                ->query_dword("NumDLWanted"),
            3u);
  EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software\\Tessal Group")->query_string("Name"),
            std::string("Grelm\0", 6));
}

TEST_F(RegistryImportTest, DeletionsApply) {
  const auto key = RegistryKey::create(Hive::LocalMachine, "Software\\Old");
  ASSERT_TRUE(key && key->set_dword("Gone", 1));
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "Software\\Keep")->set_dword("Gone", 1));
  const auto error =
      import_registry_file(write_file("REGEDIT4\n\n"
                                      "[-HKEY_LOCAL_MACHINE\\Software\\Old]\n\n"
                                      "[HKEY_LOCAL_MACHINE\\Software\\Keep]\n"
                                      "\"Gone\"=-\n"));
  ASSERT_FALSE(error) << error->message;
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "Software\\Old"));
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "Software\\Keep")->query_dword("Gone"));
}

TEST_F(RegistryImportTest, KeysOfOtherHivesImportNothing) {
  const auto error =
      import_registry_file(write_file("REGEDIT4\n\n"
                                      "[HKEY_LOCAL_MACHINE\\Software\\A]\n"
                                      "\"V\"=dword:00000001\n\n"
                                      "[HKEY_CLASSES_ROOT\\.gmd]\n"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 6u);
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "Software\\A"));
}

TEST_F(RegistryImportTest, SyntaxErrorsImportNothing) {
  const auto error =
      import_registry_file(write_file("REGEDIT4\n\n"
                                      "[HKEY_LOCAL_MACHINE\\Software\\A]\n"
                                      "\"V\"=dword:00000001\n"
                                      "\"W\"=dword:xyz\n"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 5u);
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "Software\\A"));
}

TEST_F(RegistryImportTest, UnreadableOrHugeFilesAreRefusedWhole) {
  const auto missing = import_registry_file(root() / "no-such.reg");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->line, 0u);

  const std::filesystem::path huge = write_file("REGEDIT4\n");
  std::filesystem::resize_file(huge, kMaxRegistryFileSize + 1);
  const auto too_large = import_registry_file(huge);
  ASSERT_TRUE(too_large);
  EXPECT_EQ(too_large->line, 0u);
}

}  // namespace
}  // namespace grelm::platform
