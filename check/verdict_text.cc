/*
 * Turns a check's result into a German line for the terminal, a JSON object for programs and a
 * process exit code. Both texts first settle the code page with ShownCodePage, then decode the
 * report's raw bytes to UTF-8 and only then escape them, through Printable for the terminal and
 * JsonString for JSON. The JSON carries the same German sentence as the line, beside fixed English
 * codes. The report's own values appear only when the verdict is unchanged. Nothing is kept
 * between calls.
 */
#include "check/verdict_text.h"

#include "check/console.h"
#include "check/report_compare.h"
#include "check/utf8_text.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace quastor::check {
namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// A byte without a short form becomes four characters, 0x1B for example \x1B, which fit the buffer
// with their terminator.
std::string Escaped(unsigned char byte) {
  switch (byte) {
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
  }
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  return escaped;
}

// Text for the line, any bytes: control characters (C0, DEL and the C1 range, which some
// terminals obey too) and bytes that are no UTF-8 written out, so that neither a report nor a
// file's name can steer the terminal or break the line.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // Zero means an invalid or cut sequence. Only its first byte is then written out and removed,
    // so a valid character right after a bad byte is still recognised.
    const std::size_t length = ValidUtf8SequenceLength(text);
    const auto byte = static_cast<unsigned char>(text[0]);
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      out += Escaped(byte);
      text.remove_prefix(1);
    } else if (c1) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(text[1]));
      out += escaped;
      text.remove_prefix(2);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

// The casts matter where char is signed: a byte such as 0xE4 would otherwise give a negative index
// instead of "e4".
std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return hex;
}

}  // namespace

// Returns the quotes too. The text goes through ValidUtf8 first, so the bytes from 0x80 on that
// the loop copies one by one still form whole characters.
std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : ValidUtf8(utf8)) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // JSON demands the escape below 0x20; DEL is escaped in addition. The comparison uses the
        // unsigned byte, since a signed char from 0x80 on would count as less than 0x20.
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Decoding must come before escaping: in code page 1252 the byte E4 is a letter, but Printable
// alone would take it for broken UTF-8 and show \xE4.
std::string ShownValue(std::string_view bytes, const DisplayOptions& options) {
  return Printable(DecodeToUtf8(bytes, options.code_page));
}

std::string JsonValue(std::string_view bytes, const DisplayOptions& options) {
  return JsonString(DecodeToUtf8(bytes, options.code_page));
}

namespace {

// The codes are put between quotes in the JSON without escaping, so they must hold no quote,
// backslash or control character.
const char* VerdictCode(Verdict verdict) {
  switch (verdict) {
    case Verdict::kUnchanged:
      return "unchanged";
    case Verdict::kChanged:
      return "changed";
    case Verdict::kNotAReport:
      return "not_a_report";
    case Verdict::kTooLarge:
      return "too_large";
    case Verdict::kUnreadable:
      break;
  }
  return "unreadable";
}

// Null stands for no reason and becomes a JSON null.
const char* ReasonCode(Reason reason) {
  switch (reason) {
    case Reason::kNone:
      return nullptr;
    case Reason::kLineEnds:
      return "line_ends";
    case Reason::kEditor:
      return "editor";
    case Reason::kContent:
      return "content";
    case Reason::kEmpty:
      return "empty";
    case Reason::kNoDigestLine:
      return "no_digest_line";
    case Reason::kDigestUpperCase:
      return "digest_upper_case";
    case Reason::kTooLarge:
      return "too_large";
    case Reason::kUnreadable:
      break;
  }
  return "unreadable";
}

// What an editor or a mail client did, in German, joined with "und".
std::string ChangesText(const Changes& changes) {
  // Empty when no flag is set. Three parts read "a, b und c": the comma precedes the second, "und"
  // the last.
  std::vector<std::string> parts;
  if (changes.byte_order_mark) parts.emplace_back("ein Byte-Order-Mark wurde vorangestellt");
  if (changes.trailing_blank_line) parts.emplace_back("am Ende wurde eine Leerzeile angefügt");
  if (changes.line_ends) parts.emplace_back("die Zeilenenden wurden umgestellt");
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " und " : ", ";
    text += parts[i];
  }
  return text;
}

// The verdict after the file's name, without the report's values.
std::string Message(const CheckResult& result) {
  // The reason, not the verdict, picks the sentence: a changed report has one wording for line
  // ends, one that lists an editor's changes and one for altered content.
  switch (result.reason) {
    case Reason::kNone:
      return "unverändert";
    case Reason::kLineEnds:
      return "geändert: nur die Zeilenenden wurden umgestellt (wie von einem Mail-Programm), "
             "der Inhalt ist unverändert";
    case Reason::kEditor:
      return "geändert: " + ChangesText(result.changes) +
             " (wie von einem Editor), der Inhalt ist sonst unverändert";
    case Reason::kContent:
      return "geändert: der Inhalt wurde verändert";
    case Reason::kEmpty:
      return "kein Bericht: die Datei ist leer";
    case Reason::kNoDigestLine:
      return "kein Bericht: die erste Zeile ist keine Prüfsumme aus 32 Hexadezimalziffern";
    case Reason::kDigestUpperCase:
      return "kein Bericht: die Prüfsumme steht in Großbuchstaben, Quastor schreibt sie klein";
    case Reason::kTooLarge:
      return "zu groß zum Vergleichen: mehr als " +
             std::to_string(kMaxComparedReportSize / (1024 * 1024)) +
             " MiB (ein Bericht hat selten mehr als 2 MiB)";
    case Reason::kUnreadable:
      break;
  }
  return "nicht lesbar: " + result.error;
}

}  // namespace

// The name is not decoded from a code page: bytes that are no UTF-8 show as \xNN.
std::string ShownName(std::string_view name) { return Printable(name); }

// Each byte that starts no valid sequence gets a replacement of its own, so a cut E2 82 yields
// two. Valid text comes back unchanged, which VerdictJsonObject uses as its test of a file name.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = ValidUtf8SequenceLength(text);
    if (length == 0) {
      out += kReplacementCharacter;
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

// A code page given as an option wins, and 0 means none was given. Otherwise the report decides:
// 65001 is UTF-8, 1252 the Western Windows code page. A report in plain ASCII gets 1252, which
// reads the same.
unsigned ShownCodePage(const CheckResult& result, const DisplayOptions& options) {
  if (options.code_page != 0) return options.code_page;
  return result.multi_byte_utf8 ? 65001 : 1252;
}

std::string CodePageText(unsigned code_page) {
  return std::to_string(code_page) + (code_page == 65001 ? " (UTF-8)" : "");
}

std::string VerdictLine(const std::string& file_name, const CheckResult& result,
                        const DisplayOptions& given) {
  // From here on the code page is never 0, so the values and the note at the end of the line agree
  // on it.
  const DisplayOptions options{ShownCodePage(result, given)};
  std::string line = ShownName(file_name) + ": " + Message(result);
  if (result.verdict == Verdict::kUnchanged) {
    const ReportContents& contents = result.contents;
    const auto shown = [&](const std::string& bytes) { return ShownValue(bytes, options); };
    line += ". Datenquelle: " + shown(contents.data_source);
    for (const auto& [name, value] : contents.settings) {
      line += "; " + shown(name) + ": " + shown(value);
    }
    line += "; Konfigurationszeilen: " + std::to_string(contents.configuration_rows);
    if (contents.truncated) line += " (lange Werte gekürzt)";
    // 1252 goes unmentioned; another code page is named, so that the reader knows how the values
    // were decoded.
    if (options.code_page != 1252) line += "; Codepage: " + CodePageText(options.code_page);
  }
  line += '\n';
  return line;
}

// One object per line: JsonString escapes line feeds, so the only raw one is the one added here.
std::string VerdictJson(const std::string& file_name, const CheckResult& result,
                        const DisplayOptions& options) {
  return VerdictJsonObject(file_name, result, options) + "\n";
}

std::string VerdictJsonObject(const std::string& file_name, const CheckResult& result,
                              const DisplayOptions& given) {
  const DisplayOptions options{ShownCodePage(result, given)};
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string&&.
  std::string json = "{\"file\":";
  json.append(JsonString(file_name)).append(",\"file_hex\":");
  // Replacement characters lose the original bytes of a name that is not valid UTF-8, so these are
  // given in hexadecimal as well: 61 E4 becomes "61e4". For a valid name the field is null.
  json.append(ValidUtf8(file_name) == file_name ? "null" : "\"" + HexBytes(file_name) + "\"");
  json.append(",\"verdict\":\"").append(VerdictCode(result.verdict));
  const char* reason = ReasonCode(result.reason);
  json.append("\",\"reason\":");
  if (reason != nullptr) {
    json.append("\"").append(reason).append("\"");
  } else {
    json.append("null");
  }
  json += ",\"changes\":[";
  bool first = true;
  // Only the flags that are set are listed, by name; with none set the array stays empty.
  for (const auto& [flag, name] :
       {std::pair{result.changes.line_ends, "line_ends"},
        std::pair{result.changes.byte_order_mark, "byte_order_mark"},
        std::pair{result.changes.trailing_blank_line, "trailing_blank_line"}}) {
    if (!flag) continue;
    json.append(first ? "\"" : ",\"").append(name).append("\"");
    first = false;
  }
  json += "],\"message\":" + JsonString(Message(result));
  json += ",\"code_page\":" + std::to_string(options.code_page);
  // This asks `given`, not `options`, whose code page has already been filled in and no longer
  // tells where it came from.
  json +=
      given.code_page != 0 ? ",\"code_page_from\":\"option\"" : ",\"code_page_from\":\"report\"";
  // For other verdicts these keys are absent, not null.
  if (result.verdict == Verdict::kUnchanged) {
    const ReportContents& contents = result.contents;
    const auto text = [&](const std::string& bytes) { return JsonValue(bytes, options); };
    json += ",\"data_source\":" + text(contents.data_source) + ",\"settings\":[";
    for (std::size_t i = 0; i < contents.settings.size(); ++i) {
      if (i > 0) json += ',';
      json += "{\"name\":" + text(contents.settings[i].first) +
              ",\"value\":" + text(contents.settings[i].second) + "}";
    }
    json += "],\"configuration_rows\":" + std::to_string(contents.configuration_rows);
    json += std::string(",\"truncated\":") + (contents.truncated ? "true" : "false");
  }
  json += "}";
  return json;
}

// Meant to be folded over several files, each call taking the last result: changed, unreadable,
// unchanged gives 1, 2, 2 when started from 0. A later, better verdict never lowers the code.
int ExitCode(int worst_so_far, Verdict verdict) {
  int code = 0;
  if (verdict == Verdict::kChanged) code = 1;
  if (verdict == Verdict::kNotAReport || verdict == Verdict::kUnreadable ||
      verdict == Verdict::kTooLarge) {
    code = 2;
  }
  return code > worst_so_far ? code : worst_so_far;
}

}  // namespace quastor::check
