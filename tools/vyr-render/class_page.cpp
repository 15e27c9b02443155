// SPDX-License-Identifier: MIT
#include "class_page.h"

#include <cstdio>

#include "codec.h"
#include "types.h"
#include "utf8.h"

namespace vyr::render {
namespace {

using utf8::AppendUtf8;

// What a teacher reads beside each status word.
std::string_view StatusNote(TClassStatus status) {
  switch (status) {
    case TClassStatus::csOk: return "最後まで描けました";
    case TClassStatus::csError: return "エラーで止まりました";
    case TClassStatus::csEmpty: return "何も描かれていません";
    case TClassStatus::csUnreadable: return "プログラムを読めません";
    case TClassStatus::csSkipped: return "実行していません";
    case TClassStatus::csOutside: return "クラスのフォルダーの外を指しています";
    case TClassStatus::csFailed: return "絵を保存できません";
  }
  return "";
}

std::string Number(int n) { return std::to_string(n); }

// The line number as the error window writes it, in a field of three.
std::string LineNumber(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%3d", n);
  return buffer;
}

// Everything the page looks like. No script, no web font, nothing from the network: the page
// must show the same opened straight from a USB stick. The policy below lets it load nothing
// but its pictures, so that even a slip in the escaping could run nothing.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src file: 'self'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>クラスの絵</title>
<style>
body { margin: 16px; font-family: "IPAPGothic", "MS PGothic", sans-serif; background: #f2f2f2; color: #202020; }
h1 { font-size: 20px; margin: 0 0 8px; }
.summary { font-size: 16px; margin: 0 0 16px; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(340px, 1fr)); gap: 16px; align-items: start; }
.card { background: #fff; border: 1px solid #c8c8c8; border-left: 6px solid #3a9a3a; padding: 10px; min-width: 0; }
.card.error { border-left-color: #d08000; }
.card.unreadable, .card.failed { border-left-color: #c02020; }
.card h2 { font-size: 14px; margin: 0 0 4px; overflow-wrap: anywhere; }
.status { margin: 0 0 6px; font-size: 13px; }
.status .word { font-weight: bold; }
.picture img { display: block; width: 100%; max-width: 641px; height: auto; aspect-ratio: 641 / 481; image-rendering: pixelated; border: 1px solid #ddd; }
.error-line, .reason { margin: 6px 0; font-family: "IPAGothic", "MS Gothic", monospace; white-space: pre-wrap; color: #b00000; overflow-wrap: anywhere; }
.listing { margin: 6px 0 0; max-height: 20em; overflow: auto; font-family: "IPAGothic", "MS Gothic", monospace; font-size: 12px; background: #fafae6; border: 1px solid #e0e0c0; padding: 4px; }
.listing .ln { color: #888; user-select: none; }
.listing .bad { background: #ffd0d0; color: inherit; }
</style>
</head>
<body>
<h1>クラスの絵</h1>
)";

}  // namespace

std::string_view StatusWord(TClassStatus status) {
  switch (status) {
    case TClassStatus::csOk: return "ok";
    case TClassStatus::csError: return "error";
    case TClassStatus::csEmpty: return "empty";
    case TClassStatus::csUnreadable: return "unreadable";
    case TClassStatus::csSkipped: return "skipped";
    case TClassStatus::csOutside: return "outside";
    case TClassStatus::csFailed: return "failed";
  }
  return "";
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string ReportHeader() { return "\xEF\xBB\xBFprogram,picture,status,lines,error_line,message\r\n"; }

std::string ReportRow(const TClassOutcome& o) {
  const bool read = o.status != TClassStatus::csUnreadable;
  std::string row = CsvField(o.program);
  row.append(",").append(CsvField(o.picture));
  row.append(",").append(StatusWord(o.status));
  row.append(",").append(read ? Number(o.lines) : "");
  row.append(",").append(o.errorLine > 0 ? Number(o.errorLine) : "");
  row.append(",").append(CsvField(o.message));
  row.append("\r\n");
  return row;
}

std::string EscapeHtml(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&#39;"); break;
      default:
        if (b < 0x20 || b == 0x7F) {
          // U+2400 and on picture the control characters; U+2421 is the one for delete.
          const char32_t picture = b == 0x7F ? 0x2421 : 0x2400 + b;
          AppendUtf8(out, picture);
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

void TClassSummary::Add(TClassStatus status) {
  ++programs;
  ++counts[static_cast<int>(status)];
  if (status == TClassStatus::csOk || status == TClassStatus::csError) ++ran;
  if (status == TClassStatus::csError) ++errors;
  if (status == TClassStatus::csUnreadable || status == TClassStatus::csFailed) ++failures;
}

std::string PageStart(const TClassSummary& s) {
  std::string page(kHead);
  page.append("<p class=\"summary\">プログラム <b>").append(Number(s.programs));
  page.append("</b> 本：実行 <b>").append(Number(s.ran));
  page.append("</b> 本（うちエラー <b>").append(Number(s.errors));
  page.append("</b> 本）、読めない・保存できない <b>").append(Number(s.failures));
  page.append("</b> 本</p>\n<main class=\"cards\">\n");
  return page;
}

std::string Card(const TClassOutcome& o, std::span<const std::string> listing) {
  const std::string status(StatusWord(o.status));
  const std::string path = EscapeHtml(o.program);
  std::string card = "<article class=\"card " + status + "\">\n";
  card.append("<h2 class=\"path\">").append(path).append("</h2>\n");
  card.append("<p class=\"status\"><span class=\"word\">").append(status).append("</span> ");
  card.append(StatusNote(o.status)).append("</p>\n");
  if (o.status == TClassStatus::csOk || o.status == TClassStatus::csError) {
    const std::string link = EscapeHtml(o.link);
    card.append("<a class=\"picture\" href=\"").append(link).append("\"><img src=\"").append(link);
    card.append("\" width=\"").append(Number(kPictureWidth)).append("\" height=\"").append(Number(kPictureHeight));
    card.append("\" alt=\"").append(path).append(" の絵\" loading=\"lazy\" decoding=\"async\"></a>\n");
  } else {
    card.append("<p class=\"reason\">").append(EscapeHtml(o.message)).append("</p>\n");
  }
  if (!o.errorText.empty()) card.append("<p class=\"error-line\">").append(EscapeHtml(o.errorText)).append("</p>\n");
  if (o.status != TClassStatus::csUnreadable) {
    card.append("<pre class=\"listing\">");
    for (std::size_t i = 0; i < listing.size(); ++i) {
      const int number = static_cast<int>(i) + 1;
      const bool bad = number == o.errorLine;
      if (bad) card.append("<mark class=\"bad\">");
      card.append("<span class=\"ln\">").append(LineNumber(number)).append(" </span>");
      card.append(EscapeHtml(Cp932ToUtf8(listing[i])));
      if (bad) card.append("</mark>");
      card.push_back('\n');
    }
    card.append("</pre>\n");
  }
  card.append("</article>\n");
  return card;
}

std::string PageEnd() { return "</main>\n</body>\n</html>\n"; }

}  // namespace vyr::render
