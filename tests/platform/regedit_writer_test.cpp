// REGEDIT4 writing: the exact text of a hive, and that every value reads back byte for byte.
#include "platform/regedit_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/regedit_parser.h"
#include "tests/platform/case_name.h"

namespace grelm::platform {
namespace {

RegistryNode read_back(const std::string& text, const std::string& root_name) {
  const RegeditParseResult result = parse_regedit(text);
  EXPECT_FALSE(result.error) << "line " << result.error->line << ": " << result.error->message;
  RegistryNode hive_root(root_name);
  for (const RegeditOperation& operation : result.operations) {
    EXPECT_EQ(operation.root, root_name);
    apply_regedit_operation(hive_root, operation);
  }
  return hive_root;
}

TEST(RegeditWriter, EmptyHiveIsTheHeaderAlone) {
  EXPECT_EQ(write_regedit(RegistryNode("HKEY_CURRENT_USER")), "REGEDIT4\n\n");
}

TEST(RegeditWriter, SectionsInCaseInsensitiveOrderWithValuesInCreationOrder) {
  RegistryNode hive_root("HKEY_LOCAL_MACHINE");
  hive_root.find_or_add_path({"software", "Zeta"});
  RegistryNode& tessal = hive_root.find_or_add_path({"Software", "Tessal"});
  tessal.set_value("Version", RegistryValue::dword(0x0a));
  tessal.set_value("", RegistryValue{kRegString, std::string("Grelm\0", 6)});
  hive_root.find_or_add_path({"Software", "alpha"});
  hive_root.set_value("RootValue", RegistryValue::dword(1));

  EXPECT_EQ(write_regedit(hive_root),
            "REGEDIT4\n"
            "\n"
            "[HKEY_LOCAL_MACHINE]\n"
            "\"RootValue\"=dword:00000001\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\software]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\software\\alpha]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\software\\Tessal]\n"
            "\"Version\"=dword:0000000a\n"
            "@=\"Grelm\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\software\\Zeta]\n"
            "\n");
}

struct ValueCase {
  const char* name;
  RegistryValue value;
  std::string written;  // the value's line as written under the name "v"
};

class WrittenAs : public ::testing::TestWithParam<ValueCase> {};

TEST_P(WrittenAs, ExpectedLineAndExactBytesBack) {
  RegistryNode hive_root("HKEY_LOCAL_MACHINE");
  hive_root.find_or_add_subkey("K").set_value("v", GetParam().value);
  const std::string text = write_regedit(hive_root);
  EXPECT_EQ(text, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n" + GetParam().written + "\n\n");

  const RegistryNode back = read_back(text, "HKEY_LOCAL_MACHINE");
  const RegistryNode* key = back.find_subkey("K");
  ASSERT_NE(key, nullptr);
  const RegistryValue* value = key->find_value("v");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, GetParam().value);
}

using std::string_literals::operator""s;

INSTANTIATE_TEST_SUITE_P(
    Regedit, WrittenAs,
    ::testing::Values(
        ValueCase{"StringWithoutTerminator", {kRegString, "EF"}, "\"v\"=hex(1):45,46"},
        ValueCase{"StringWithTerminator", {kRegString, "EF\0"s}, "\"v\"=\"EF\""},
        ValueCase{"EmptyStringWithTerminator", {kRegString, "\0"s}, "\"v\"=\"\""},
        ValueCase{"EmptyStringWithoutTerminator", {kRegString, ""}, "\"v\"=hex(1):"},
        ValueCase{"StringWithEmbeddedZero", {kRegString, "a\0b\0"s}, "\"v\"=hex(1):61,00,62,00"},
        ValueCase{"StringWithTwoTerminators", {kRegString, "a\0\0"s}, "\"v\"=hex(1):61,00,00"},
        ValueCase{"StringWithLineBreak", {kRegString, "a\r\n\0"s}, "\"v\"=hex(1):61,0d,0a,00"},
        ValueCase{"StringWithQuotesAndBackslashes",
                  {kRegString, "C:\\WINDOWS\\ \"x\"\0"s},
                  "\"v\"=\"C:\\\\WINDOWS\\\\ \\\"x\\\"\""},
        ValueCase{
            "ExpandStringKeepsHexForm", {kRegExpandString, "%a%\0"s}, "\"v\"=hex(2):25,61,25,00"},
        ValueCase{"Dword", {kRegDword, "\x78\x56\x34\x12"s}, "\"v\"=dword:12345678"},
        ValueCase{"DwordOfWrongLength", {kRegDword, "\x01\x02\x03"s}, "\"v\"=hex(4):01,02,03"},
        ValueCase{"Binary", {kRegBinary, "\x00\xff\x10"s}, "\"v\"=hex:00,ff,10"},
        ValueCase{"LargeType", {0x12345678u, "\x01"s}, "\"v\"=hex(12345678):01"}),
    testing::case_name<ValueCase>);

TEST(RegeditWriter, LongHexDataWrapsWithinEightyColumnsAndReadsBack) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) {
    bytes.push_back(static_cast<char>(i));
  }
  RegistryNode hive_root("HKEY_CURRENT_USER");
  hive_root.find_or_add_subkey("K").set_value("b", RegistryValue{kRegBinary, bytes});
  const std::string text = write_regedit(hive_root);

  std::istringstream lines(text);
  std::string line;
  std::size_t continued = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (!line.empty() && line.back() == '\\') {
      ++continued;
    }
  }
  EXPECT_EQ(continued, 8u);  // 23 bytes on the first line, then 25 per line
  EXPECT_NE(text.find("\"b\"=hex:00,01,02,"), std::string::npos);
  EXPECT_NE(text.find(",16,\\\n  17,18,"), std::string::npos);

  const RegistryNode back = read_back(text, "HKEY_CURRENT_USER");
  ASSERT_NE(back.find_subkey("K"), nullptr);
  ASSERT_NE(back.find_subkey("K")->find_value("b"), nullptr);
  EXPECT_EQ(back.find_subkey("K")->find_value("b")->data, bytes);
}

}  // namespace
}  // namespace grelm::platform
