// REGEDIT4 parsing: what each kind of line means, and which lines are rejected where.
#include "platform/regedit_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/case_name.h"

namespace grelm::platform {
namespace {

std::string key_path(const RegeditOperation& operation) {
  std::string path = operation.root;
  for (const std::string& name : operation.key) {
    path += "\\" + name;
  }
  return path;
}

std::string hex_bytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += {' ', kDigits[byte >> 4], kDigits[byte & 0xfu]};
  }
  return text;
}

// One line per operation, e.g. "set HKEY_LOCAL_MACHINE\A [v] type 4: 0a 00 00 00".
std::string describe(const RegeditOperation& operation) {
  switch (operation.kind) {
    case RegeditOperation::Kind::CreateKey:
      return "create " + key_path(operation);
    case RegeditOperation::Kind::DeleteKey:
      return "delete " + key_path(operation);
    case RegeditOperation::Kind::SetValue:
      return "set " + key_path(operation) + " [" + operation.value_name + "] type " +
             std::to_string(operation.value.type) + ":" + hex_bytes(operation.value.data);
    case RegeditOperation::Kind::DeleteValue:
      return "unset " + key_path(operation) + " [" + operation.value_name + "]";
  }
  return "unknown";
}

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<std::string> operations;
};

class ParsesTo : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsesTo, ExpectedOperations) {
  const RegeditParseResult result = parse_regedit(GetParam().text);
  ASSERT_FALSE(result.error) << "line " << result.error->line << ": " << result.error->message;
  std::vector<std::string> described;
  for (const RegeditOperation& operation : result.operations) {
    described.push_back(describe(operation));
  }
  EXPECT_EQ(described, GetParam().operations);
}

const std::string kLm = "HKEY_LOCAL_MACHINE";

INSTANTIATE_TEST_SUITE_P(
    Regedit, ParsesTo,
    ::testing::Values(
        ParseCase{"HeaderOnly", "REGEDIT4\n", {}},
        ParseCase{"HeaderWithByteOrderMarkNoNewline", "\xEF\xBB\xBFREGEDIT4", {}},
        ParseCase{"CommentsBlankLinesAndCrLf",
                  "REGEDIT4\r\n\r\n; top comment\r\n[HKEY_LOCAL_MACHINE\\A]\r\n  ; indented\r\n"
                  "\"v\"=dword:0000000a\r\n",
                  {"create " + kLm + "\\A", "set " + kLm + "\\A [v] type 4: 0a 00 00 00"}},
        ParseCase{"QuotedStringAddsTerminator",
                  "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"s\"=\"EF\"\n",
                  {"create " + kLm + "\\A", "set " + kLm + "\\A [s] type 1: 45 46 00"}},
        ParseCase{"EscapesInNameAndData",
                  "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"q\\\"\\\\\"=\"\\\\\\\"\"\n",
                  {"create " + kLm + "\\A", "set " + kLm + "\\A [q\"\\] type 1: 5c 22 00"}},
        ParseCase{"DefaultValueAndRootKey",
                  "REGEDIT4\n[HKEY_LOCAL_MACHINE]\n@=\"\"\n",
                  {"create " + kLm, "set " + kLm + " [] type 1: 00"}},
        ParseCase{"DwordShortAndUppercaseWithSpacesAroundEquals",
                  "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\" = DWORD:1\n\"b\"=dword:FFFFFFFE\n",
                  {"create " + kLm + "\\A", "set " + kLm + "\\A [a] type 4: 01 00 00 00",
                   "set " + kLm + "\\A [b] type 4: fe ff ff ff"}},
        ParseCase{"HexContinuationLines",
                  "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"b\"=hex:01,02,\\\n  03,\\\n\t0a\n"
                  "\"after\"=hex:ff\n",
                  {"create " + kLm + "\\A", "set " + kLm + "\\A [b] type 3: 01 02 03 0a",
                   "set " + kLm + "\\A [after] type 3: ff"}},
        ParseCase{"HexTypesAndEmptyData",
                  "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"s\"=hex(1):45,46\n\"q\"=HEX(B):1,2\n"
                  "\"e\"=hex:\n\"n\"=hex(0):\n",
                  {"create " + kLm + "\\A", "set " + kLm + "\\A [s] type 1: 45 46",
                   "set " + kLm + "\\A [q] type 11: 01 02",
                   "set " + kLm + "\\A [e] type 3:", "set " + kLm + "\\A [n] type 0:"}},
        ParseCase{"Deletions",
                  "REGEDIT4\n[-HKEY_CURRENT_USER\\A\\B]\n[HKEY_CURRENT_USER\\C]\n\"v\"=-\n@=-\n",
                  {"delete HKEY_CURRENT_USER\\A\\B", "create HKEY_CURRENT_USER\\C",
                   "unset HKEY_CURRENT_USER\\C [v]", "unset HKEY_CURRENT_USER\\C []"}},
        ParseCase{"KeyNameWithSpacesAndBracket",
                  "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Program Files\\a]b]\n",
                  {"create " + kLm + "\\Program Files\\a]b"}}),
    testing::case_name<ParseCase>);

struct ErrorCase {
  const char* name;
  std::string text;
  std::size_t line;
};

class RejectedAt : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RejectedAt, LineWithMessage) {
  const RegeditParseResult result = parse_regedit(GetParam().text);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->line, GetParam().line);
  EXPECT_FALSE(result.error->message.empty());
  EXPECT_TRUE(result.operations.empty());
}

const std::string kKey = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n";  // values go on line 3

INSTANTIATE_TEST_SUITE_P(
    Regedit, RejectedAt,
    ::testing::Values(
        ErrorCase{"EmptyText", "", 1}, ErrorCase{"WrongHeader", "REGEDIT5\n", 1},
        ErrorCase{"UnicodeHeader", "Windows Registry Editor Version 5.00\n", 1},
        ErrorCase{"HeaderNotFirst", "\nREGEDIT4\n", 1},
        ErrorCase{"ValueBeforeKey", "REGEDIT4\n\n\"v\"=dword:1\n", 3},
        ErrorCase{"UnknownLine", kKey + "v=1\n", 3},
        ErrorCase{"KeyWithoutBracket", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", 2},
        ErrorCase{"EmptyKeyPath", "REGEDIT4\n[]\n", 2},
        ErrorCase{"DoubledBackslash", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\\\A]\n", 2},
        ErrorCase{"TrailingBackslash", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\\]\n", 2},
        ErrorCase{"KeyNameTooLong",
                  "REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n", 2},
        ErrorCase{"DeletingRootKey", "REGEDIT4\n[-HKEY_LOCAL_MACHINE]\n", 2},
        ErrorCase{"ValueUnderDeletedKey", "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A]\n\"v\"=-\n", 3},
        ErrorCase{"MissingEquals", kKey + "\"v\" dword:1\n", 3},
        ErrorCase{"UnterminatedName", kKey + "\"v=dword:1\n", 3},
        ErrorCase{"UnterminatedData", kKey + "\"v\"=\"abc\n", 3},
        ErrorCase{"UnknownEscape", kKey + "\"v\"=\"a\\nb\"\n", 3},
        ErrorCase{"TextAfterClosingQuote", kKey + "\"v\"=\"a\" ; note\n", 3},
        ErrorCase{"ZeroByteInName", kKey + std::string("\"a\0b\"=dword:1\n", 14), 3},
        ErrorCase{"CarriageReturnInData", kKey + "\"v\"=\"a\rb\"\n", 3},
        ErrorCase{"DwordTooLong", kKey + "\"v\"=dword:000000001\n", 3},
        ErrorCase{"DwordEmpty", kKey + "\"v\"=dword:\n", 3},
        ErrorCase{"DwordNotHex", kKey + "\"v\"=dword:12g4\n", 3},
        ErrorCase{"HexByteTooLong", kKey + "\"v\"=hex:123\n", 3},
        ErrorCase{"HexEmptyByte", kKey + "\"v\"=hex:01,,02\n", 3},
        ErrorCase{"HexTrailingComma", kKey + "\"v\"=hex:01,\n", 3},
        ErrorCase{"HexContinuationAtEnd", kKey + "\"v\"=hex:01,\\\n", 3},
        ErrorCase{"HexContinuationIntoBlank", kKey + "\"v\"=hex:01,\\\n\n", 3},
        ErrorCase{"HexTypeNotHex", kKey + "\"v\"=hex(z):01\n", 3},
        ErrorCase{"HexTypeUnclosed", kKey + "\"v\"=hex(1:01\n", 3},
        ErrorCase{"UnknownData", kKey + "\"v\"=str:abc\n", 3},
        ErrorCase{"ErrorAfterContinuation", kKey + "\"v\"=hex:01,\\\n  02\nbad\n", 5}),
    testing::case_name<ErrorCase>);

// Truncated files are the commonest hostile input; every cut must give a clean result.
TEST(RegeditParser, EveryPrefixOfADocumentParsesOrNamesAnExistingLine) {
  const std::string document =
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A\\B]\n\"s\"=\"x\\\\y\"\n@=\"d\"\n"
      "\"b\"=hex(1):45,46,\\\n  00\n\"n\"=dword:0000000a\n[-HKEY_LOCAL_MACHINE\\C]\n";
  const auto line_count =
      static_cast<std::size_t>(std::count(document.begin(), document.end(), '\n'));
  for (std::size_t length = 0; length <= document.size(); ++length) {
    const RegeditParseResult result = parse_regedit(std::string_view(document).substr(0, length));
    if (result.error) {
      EXPECT_GE(result.error->line, 1u) << "prefix " << length;
      EXPECT_LE(result.error->line, line_count) << "prefix " << length;
    }
  }
  EXPECT_EQ(parse_regedit(document).operations.size(), 6u);
}

TEST(RegeditParser, OperationsCarryTheirLineNumbers) {
  const RegeditParseResult result =
      parse_regedit("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"b\"=hex:01,\\\n  02\n\"c\"=-\n");
  ASSERT_FALSE(result.error);
  ASSERT_EQ(result.operations.size(), 3u);
  EXPECT_EQ(result.operations[0].line, 3u);
  EXPECT_EQ(result.operations[1].line, 4u);
  EXPECT_EQ(result.operations[2].line, 6u);
}

TEST(RegeditParser, AppliedOperationsCreateAndDeleteKeysAndValues) {
  const RegeditParseResult result = parse_regedit(
      "REGEDIT4\n"
      "[HKEY_LOCAL_MACHINE\\Keep\\Child]\n\"stay\"=dword:1\n\"go\"=dword:2\n"
      "[HKEY_LOCAL_MACHINE\\Drop\\Deep\\Deeper]\n"
      "[-hkey_local_machine\\DROP]\n[-HKEY_LOCAL_MACHINE\\Missing\\Key]\n"
      "[HKEY_LOCAL_MACHINE\\keep\\CHILD]\n\"GO\"=-\n\"absent\"=-\n");
  ASSERT_FALSE(result.error);
  RegistryNode hive_root("HKEY_LOCAL_MACHINE");
  for (const RegeditOperation& operation : result.operations) {
    apply_regedit_operation(hive_root, operation);
  }
  ASSERT_EQ(hive_root.subkeys().size(), 1u);
  const RegistryNode* child = hive_root.find_path({"Keep", "Child"});
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->values().size(), 1u);
  EXPECT_EQ(child->values()[0].first, "stay");
  EXPECT_EQ(child->values()[0].second.as_dword(), 1u);
}

}  // namespace
}  // namespace grelm::platform
