// REGEDIT4 parsing: one pass over the lines, no recursion, so hostile text costs linear time.
#include "platform/regedit_parser.h"

#include <utility>

namespace grelm::platform {
namespace {

// Turns REGEDIT4 text into a list of operations and applies single operations to a hive tree. The
// parser pulls lines one by one; a section line sets the current root and key, which are stamped
// on its own operation and on those of the values that follow, so the list keeps the order of the
// text. The first failure records a message with its line and discards the operations gathered so
// far, so a caller gets either the full list or an error. Applying is a separate step that does
// not look at the operation's root.
constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Strips spaces and tabs only; text made of nothing else gives an empty view.
std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         registry_names_equal(text.substr(0, prefix.size()), prefix);
}

std::optional<unsigned> hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<unsigned>(c - 'a' + 10);
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<unsigned>(c - 'A' + 10);
  }
  return std::nullopt;
}

// 1 to max_digits hexadecimal digits and nothing else.
std::optional<std::uint32_t> parse_hex_number(std::string_view digits, std::size_t max_digits) {
  if (digits.empty() || digits.size() > max_digits) {
    return std::nullopt;
  }
  std::uint32_t number = 0;
  for (const char c : digits) {
    const std::optional<unsigned> digit = hex_digit_value(c);
    if (!digit) {
      return std::nullopt;
    }
    // Callers allow at most 8 digits, so the shift never pushes a digit out of the 32 bits. "1f"
    // goes from 1 to 16 + 15 = 31.
    number = (number << 4) | *digit;
  }
  return number;
}

// Splits text into lines at LF, dropping a CR before the LF; counts lines for messages.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> next() {
    if (rest_.empty()) {
      return std::nullopt;
    }
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    // Without a final LF the remaining text is the last line; a text that ends in LF yields no
    // extra empty line.
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    ++line_number_;
    return line;
  }

  std::size_t line_number() const { return line_number_; }

 private:
  std::string_view rest_;
  std::size_t line_number_ = 0;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lines_(text) {}

  RegeditParseResult run() {
    if (!parse_header()) {
      return {{}, std::move(error_)};
    }
    while (const std::optional<std::string_view> line = lines_.next()) {
      // Saved before parsing because hex data may pull further lines from lines_, while errors and
      // operations name the line where the statement began.
      statement_line_ = lines_.line_number();
      if (!parse_statement(trim(*line))) {
        return {{}, std::move(error_)};
      }
    }
    return {std::move(operations_), std::nullopt};
  }

 private:
  enum class Section { None, Key, DeletedKey };

  // Always returns false, so a parsing step can record its error and leave in one return
  // statement.
  bool fail(std::string message) {
    error_ = RegeditError{statement_line_, std::move(message)};
    return false;
  }

  // An empty text counts as a blank first line and fails. The header must match in case, unlike
  // the dword: and hex prefixes.
  bool parse_header() {
    statement_line_ = 1;
    std::string_view line = lines_.next().value_or(std::string_view());
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      line.remove_prefix(kByteOrderMark.size());
    }
    return trim(line) == kHeader || fail("the first line is not REGEDIT4");
  }

  bool parse_statement(std::string_view line) {
    if (line.empty() || line.front() == ';') {
      return true;
    }
    if (line.front() == '[') {
      return parse_section(line);
    }
    if (line.front() == '"' || line.front() == '@') {
      return parse_value(line);
    }
    return fail("not a key, value or comment");
  }

  bool parse_section(std::string_view line) {
    // A lone "[" fails here, so past this test the line has at least two characters and size() - 2
    // cannot wrap around.
    if (line.back() != ']') {
      return fail("a key line must end with ]");
    }
    std::string_view path = line.substr(1, line.size() - 2);
    const bool deletes = !path.empty() && path.front() == '-';
    if (deletes) {
      path.remove_prefix(1);
    }
    std::optional<std::vector<std::string>> names = split_key_path(path);
    if (!names || names->empty()) {
      return fail("invalid key path");
    }
    // names still includes the root here, so one name means the root key itself. Creating it is
    // accepted and leaves an empty key path.
    if (deletes && names->size() == 1) {
      return fail("a hive's root key cannot be deleted");
    }
    section_ = deletes ? Section::DeletedKey : Section::Key;
    // The root is moved out before its element is erased; section_key_ then holds only the names
    // below it. Both stay in force until the next section line.
    section_root_ = std::move(names->front());
    names->erase(names->begin());
    section_key_ = std::move(*names);
    add_operation(deletes ? RegeditOperation::Kind::DeleteKey : RegeditOperation::Kind::CreateKey);
    return true;
  }

  bool parse_value(std::string_view line) {
    if (section_ == Section::None) {
      return fail("a value before the first key");
    }
    if (section_ == Section::DeletedKey) {
      return fail("a value under a deleted key");
    }
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else if (!take_quoted(line, name)) {
      return false;
    }
    if (!is_valid_value_name(name)) {
      return fail("invalid value name");
    }
    line = trim(line);
    if (line.empty() || line.front() != '=') {
      return fail("expected = after the value name");
    }
    const std::string_view data = trim(line.substr(1));
    // Only a bare - deletes; a quoted "-" still starts with its quote here and is stored as text.
    if (data == "-") {
      add_operation(RegeditOperation::Kind::DeleteValue).value_name = std::move(name);
      return true;
    }
    RegistryValue value;
    if (!parse_data(data, value)) {
      return false;
    }
    // Added only once the data has parsed, and stamped with the statement's first line even if the
    // bytes ran over several.
    RegeditOperation& operation = add_operation(RegeditOperation::Kind::SetValue);
    operation.value_name = std::move(name);
    operation.value = std::move(value);
    return true;
  }

  bool parse_data(std::string_view data, RegistryValue& value) {
    if (!data.empty() && data.front() == '"') {
      value.type = kRegString;
      if (!take_quoted(data, value.data)) {
        return false;
      }
      value.data.push_back('\0');
      // take_quoted has cut data down to what follows the closing quote, where only blanks may
      // remain.
      return trim(data).empty() || fail("text after the closing quote");
    }
    if (starts_with_ignoring_case(data, "dword:")) {
      const std::optional<std::uint32_t> number = parse_hex_number(data.substr(6), 8);
      if (!number) {
        return fail("dword: needs 1 to 8 hexadecimal digits");
      }
      value = RegistryValue::dword(*number);
      return true;
    }
    if (starts_with_ignoring_case(data, "hex:")) {
      value.type = kRegBinary;
      return parse_hex_bytes(data.substr(4), value.data);
    }
    if (starts_with_ignoring_case(data, "hex(")) {
      // For "hex(7):61,00" close is 5, so the type digits are the one character at 4 and the bytes
      // start at 7. "hex():" leaves no digits and fails.
      const std::size_t close = data.find("):");
      const std::optional<std::uint32_t> type =
          close == std::string_view::npos ? std::nullopt
                                          : parse_hex_number(data.substr(4, close - 4), 8);
      if (!type) {
        return fail("hex(N): needs a type of 1 to 8 hexadecimal digits");
      }
      value.type = *type;
      return parse_hex_bytes(data.substr(close + 2), value.data);
    }
    return fail("unknown value data");
  }

  // Comma-separated bytes of one or two hexadecimal digits, continued on the next line after a
  // trailing backslash.
  bool parse_hex_bytes(std::string_view first_line, std::string& bytes) {
    // Joining continued lines needs an owned string. Each continuation is taken as data whatever
    // it holds, so a comment line between them is an error.
    std::string text(trim(first_line));
    while (!text.empty() && text.back() == '\\') {
      text.pop_back();
      const std::optional<std::string_view> continuation = lines_.next();
      if (!continuation) {
        return fail("the last line ends with a continuation backslash");
      }
      text.append(trim(*continuation));
    }
    std::string_view rest = trim(text);
    // Empty data is accepted and leaves bytes empty; "1,ff" gives the two bytes 0x01 and 0xff.
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::optional<std::uint32_t> byte = parse_hex_number(trim(rest.substr(0, comma)), 2);
      if (!byte) {
        return fail("hex data needs bytes of 1 or 2 hexadecimal digits between commas");
      }
      bytes.push_back(static_cast<char>(*byte));
      if (comma == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(comma + 1);
      // Without this test a trailing comma would end the loop as if the data were complete.
      if (rest.empty()) {
        return fail("hex data ends with a comma");
      }
    }
    return true;
  }

  // Takes a quoted string from the front of text, undoing the \\ and \" escapes.
  bool take_quoted(std::string_view& text, std::string& unquoted) {
    // Starts at 1 because the callers have already seen the opening quote at 0. On success text is
    // cut to what follows the closing quote; on failure unquoted may hold a partial string.
    for (std::size_t i = 1; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        text.remove_prefix(i + 1);
        return true;
      }
      // LF needs no test, since LineReader splits the text at each one. write_regedit writes
      // string data with such characters inside it as hex bytes instead.
      if (c == '\0' || c == '\r') {
        return fail("a zero byte or CR inside quotes");
      }
      if (c == '\\') {
        if (i + 1 == text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) {
          return fail("inside quotes a backslash must be followed by \\ or \"");
        }
        // Stepping over the backslash makes the push below take the escaped character, so an
        // escaped quote does not end the string.
        ++i;
      }
      unquoted.push_back(text[i]);
    }
    return fail("missing closing quote");
  }

  // The reference holds only until the next call, because growing operations_ can move its
  // elements; callers fill it in at once. Root and key are copied, as later values of the section
  // need them too.
  RegeditOperation& add_operation(RegeditOperation::Kind kind) {
    RegeditOperation& operation = operations_.emplace_back();
    operation.kind = kind;
    operation.root = section_root_;
    operation.key = section_key_;
    operation.line = statement_line_;
    return operation;
  }

  LineReader lines_;
  std::size_t statement_line_ = 0;
  Section section_ = Section::None;
  std::string section_root_;
  std::vector<std::string> section_key_;
  std::vector<RegeditOperation> operations_;
  std::optional<RegeditError> error_;
};

}  // namespace

RegeditParseResult parse_regedit(std::string_view text) { return Parser(text).run(); }

void apply_regedit_operation(RegistryNode& hive_root, const RegeditOperation& operation) {
  switch (operation.kind) {
    case RegeditOperation::Kind::CreateKey:
      hive_root.find_or_add_path(operation.key);
      return;
    case RegeditOperation::Kind::DeleteKey: {
      if (operation.key.empty()) {
        return;  // a hive keeps its root key
      }
      // The key is removed through its parent; for a key directly below the root, parent_key is
      // empty.
      const std::vector<std::string> parent_key(operation.key.begin(), operation.key.end() - 1);
      if (RegistryNode* parent = hive_root.find_path(parent_key)) {
        parent->remove_subkey(operation.key.back());
      }
      return;
    }
    case RegeditOperation::Kind::SetValue:
      // Adds missing keys on the way, so setting a value does not depend on a CreateKey having
      // been applied before.
      hive_root.find_or_add_path(operation.key).set_value(operation.value_name, operation.value);
      return;
    case RegeditOperation::Kind::DeleteValue:
      // Looks the key up without adding it, so deleting a value never creates a key.
      if (RegistryNode* key = hive_root.find_path(operation.key)) {
        key->remove_value(operation.value_name);
      }
      return;
  }
}

}  // namespace grelm::platform
