// SPDX-License-Identifier: MIT
#include "class_page.h"

#include <algorithm>

#include "codec.h"
#include "sha256.h"
#include "types.h"
#include "utf8.h"

namespace vyr::render {
namespace {

using utf8::AppendUtf8;

// At most this many lines of a listing are on its card.
constexpr int kMostShownLines = 300;
// The lines the card shows around a failing line.
constexpr int kLinesAround = 20;
// A card's listing shows 20 lines before it is scrolled (its height in the style below); a
// failing line among the first of them is in view from the top, with a line to spare for a
// scroll bar.
constexpr int kLinesInView = 18;

// The card's own picture, as CardPicture makes it.
constexpr int kCardWidth = (kPictureWidth + 1) / 2;
constexpr int kCardHeight = (kPictureHeight + 1) / 2;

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
    case TClassStatus::csMissing: return "提出がありません";
  }
  return "";
}

// The status as the page names it; the report keeps the ASCII words for scripts.
std::string_view PageStatusWord(TClassStatus status) {
  switch (status) {
    case TClassStatus::csOk: return "正常";
    case TClassStatus::csError: return "エラー";
    case TClassStatus::csEmpty: return "白紙";
    case TClassStatus::csUnreadable: return "読めない";
    case TClassStatus::csSkipped: return "対象外";
    case TClassStatus::csOutside: return "フォルダー外";
    case TClassStatus::csFailed: return "保存失敗";
    case TClassStatus::csMissing: return "未提出";
  }
  return "";
}

// The entries that were found but never run: no picture, no listing, no line.
bool NotRun(TClassStatus status) {
  return status == TClassStatus::csUnreadable || status == TClassStatus::csSkipped ||
         status == TClassStatus::csOutside || status == TClassStatus::csMissing;
}

bool HasPicture(TClassStatus status) {
  return status == TClassStatus::csOk || status == TClassStatus::csError || status == TClassStatus::csEmpty;
}

std::string Number(int n) { return std::to_string(n); }

// Whose card it is, by the roster's names.
void AppendLearner(std::string& card, const TClassOutcome& o) {
  std::string names;
  for (const std::string& learner : o.learners) names.append(names.empty() ? "" : "、").append(EscapeHtml(learner));
  switch (o.rosterMark) {
    case TRosterMark::rmNoRoster: return;
    case TRosterMark::rmLearner: card.append("<p class=\"learner\">名簿：").append(names); break;
    case TRosterMark::rmTie:
      card.append("<p class=\"learner tie\">名簿の同じ名前の人に当たります：").append(names);
      break;
    case TRosterMark::rmNobody: card.append("<p class=\"learner nobody\">名簿のだれにも当たりません"); break;
  }
  card.append("</p>\n");
}

// A line of the listing is cut here on the card: one line of a program can be the whole of a
// file of many megabytes, and the language's own texts are no longer than this.
constexpr std::size_t kShownLineBytes = 255;

// A card's listing is two columns side by side, one row a line: the line numbers in one
// element of their own, and the lines. An element for each line's number made the numbers
// half of a large class's page and most of the time it took to open; a column of its own
// also keeps the numbers out of a copied selection. The gaps' notes are rows of the lines
// with an empty row beside them, and the failing line is marked in both columns.
struct TListingColumns {
  std::string numbers, lines;

  void Append(std::span<const std::string> listing, TLineRange range, int errorLine) {
    for (int number = range.first; number <= range.last; ++number) {
      const std::string& line = listing[static_cast<std::size_t>(number) - 1];
      const bool bad = number == errorLine;
      if (bad) {
        numbers.append("<mark class=\"bad\">").append(Number(number)).append("</mark>\n");
        lines.append("<mark class=\"bad\">");
      } else {
        numbers.append(Number(number)).push_back('\n');
      }
      const std::string_view shown = CutWhole(line, kShownLineBytes);
      lines.append(EscapeHtml(Cp932ToUtf8(shown)));
      if (shown.size() < line.size()) {
        lines.append("<span class=\"gap\"> …（この行の残り ")
            .append(Number(static_cast<int>(line.size() - shown.size())));
        lines.append(" バイトは省略）</span>");
      }
      if (bad) lines.append("</mark>");
      lines.push_back('\n');
    }
  }

  // The row that says which lines of the listing the card leaves out.
  void AppendGap(int first, int last, int count) {
    numbers.push_back('\n');
    lines.append("<span class=\"gap\">… ").append(Number(first)).append("〜").append(Number(last));
    lines.append(" 行目（").append(Number(last - first + 1)).append(" 行）は省略、全 ").append(Number(count));
    lines.append(" 行 …</span>\n");
  }
};

// Everything the page looks like. No web font, nothing from the network: the page must show
// the same opened straight from a USB stick. The policy lets it load nothing but its pictures
// and run nothing but the overview's one script, allowed by its digest, so that even a slip
// in the escaping could run nothing. Most of the time a large class's page takes to open goes
// to the listings' style and layout, so the cards out of view are not laid out until they are
// scrolled to (content-visibility), and then to parsing an element for each line's number, so
// the numbers are one column of text a card.
constexpr std::string_view kHeadStart = R"(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
)";

constexpr std::string_view kHead = R"(<meta name="viewport" content="width=device-width, initial-scale=1">
<title>クラスの絵</title>
<style>
body { margin: 16px; font-family: "IPAPGothic", "MS PGothic", sans-serif; background: #f2f2f2; color: #202020; }
h1 { font-size: 20px; margin: 0 0 8px; }
.summary { font-size: 16px; }
.summary, .counts, .run-time { margin: 0 0 6px; }
.kept { margin: 0 0 6px; padding: 6px 10px; background: #fff4d0; border: 1px solid #e0c060; }
.kept p, .kept ul { margin: 0; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(350px, 100%), 1fr)); gap: 16px; align-items: start; margin-top: 16px; }
.card { background: #fff; border: 1px solid #c8c8c8; border-left: 6px solid #3a9a3a; padding: 10px; min-width: 0; }
.card { content-visibility: auto; contain-intrinsic-size: auto 350px auto 600px; }
.card.error { border-left-color: #d08000; }
.card.empty { border-left-color: #4070c0; }
.card.skipped, .card.outside { border-left-color: #808080; }
.card.unreadable, .card.failed { border-left-color: #c02020; }
.card.missing { border-left-color: #c08000; }
.card h2 { font-size: 14px; margin: 0 0 4px; overflow-wrap: anywhere; }
.status { margin: 0 0 6px; font-size: 13px; }
.status .word { font-weight: bold; }
.picture { display: block; width: max-content; max-width: 100%; }
.picture img { display: block; width: 100%; max-width: 641px; height: auto; aspect-ratio: 641 / 481; image-rendering: pixelated; border: 1px solid #ddd; }
.picture img.own { width: 321px; max-width: none; height: 241px; aspect-ratio: auto; }
.error-line, .reason, .hint { margin: 6px 0; font-family: "IPAGothic", "MS Gothic", monospace; white-space: pre-wrap; color: #b00000; overflow-wrap: anywhere; }
.hint { color: #205080; }
.learner { margin: 6px 0; font-weight: bold; }
.learner.nobody, .learner.tie { color: #b00000; }
.listing { margin: 6px 0 0; max-height: 300px; overflow: auto; background: #fafae6; border: 1px solid #e0e0c0; padding: 4px; }
.listing.from-end { display: flex; flex-direction: column-reverse; }
.listing .rows { display: flex; width: max-content; min-width: 100%; }
.listing pre { margin: 0; font-family: "IPAGothic", "MS Gothic", monospace; font-size: 12px; line-height: 15px; }
.listing pre.ln { flex: none; min-width: 3ch; padding-right: 1ch; text-align: right; color: #888; user-select: none; }
.listing .bad { background: #ffd0d0; color: inherit; }
.listing .gap { color: #707070; font-style: italic; }
/* A card's own picture is 321 pixels wide and shown at that size: on a narrow screen the
   card gives up some of its margins rather than scale the picture. */
@media (max-width: 420px) {
  body { margin: 8px 0; }
  .card { padding: 6px 4px; border-left-width: 4px; }
}
)";

// The model, its legend, the groups, the overview and the print sheets.
// Every part above the cards and before a card's pictures is an even number of pixels high,
// however its lines wrap (line heights in pixels, boxes of fixed height, the table's rows 24
// pixels), and so is the step from a card's picture to its diff picture, so that the pictures
// lie on whole pixels of the device at a ratio of 1.5 too, where a half pixel would blur
// their thin lines into each other.
constexpr std::string_view kGradingStyle = R"(.pictures { display: flex; flex-wrap: wrap; gap: 5px; }
.model, .groups, .overview, .compare, .group, .print-switch { line-height: 18px; }
.compare, .group { margin: 0 0 6px; font-size: 13px; }
.compare::after { content: var(--tolerance-note); color: #606060; }
.match { font-weight: bold; padding: 0 4px; }
.match.yes { background: #d8f0d8; color: #1a5a1a; }
.match.no { background: #ffe0c8; color: #8a3a00; }
.group { width: fit-content; padding: 1px 6px; background: #ece4ff; border: 1px solid #b8a8e0; }
section h2 { font-size: 16px; line-height: 20px; margin: 12px 0 6px; }
.model-picture { overflow-x: auto; padding-bottom: 1px; }
.model-picture a { display: block; width: max-content; }
.model-picture img { display: block; width: 641px; max-width: none; height: 481px; image-rendering: pixelated; border: 1px solid #ddd; background: #fff; }
.model-name { margin: 0 0 6px; overflow-wrap: anywhere; }
.legend { display: flex; flex-wrap: wrap; gap: 4px 16px; line-height: 18px; list-style: none; margin: 6px 0; padding: 0; font-size: 13px; }
.legend li { display: flex; align-items: center; height: 18px; }
.swatch { width: 14px; height: 14px; margin-right: 4px; border: 1px solid #808080; }
.groups ul { margin: 0; padding-left: 20px; }
.groups .note { margin: 0 0 4px; font-size: 13px; }
.groups li { overflow-wrap: anywhere; }
.filter, .print-switch { display: flex; align-items: center; height: 24px; margin: 0 0 6px; font-size: 13px; }
.filter[hidden] { display: none; }
#overview { border-collapse: collapse; background: #fff; font-size: 13px; margin-bottom: 1px; }
#overview th, #overview td { border: 1px solid #c8c8c8; padding: 2px 8px 3px; text-align: left; overflow-wrap: anywhere; }
#overview td.n { text-align: right; font-variant-numeric: tabular-nums; }
#overview th { background: #e8e8e8; }
#overview th button { all: inherit; cursor: pointer; padding: 0; border: 0; }
#overview th[aria-sort="ascending"] button::after { content: " ▲"; }
#overview th[aria-sort="descending"] button::after { content: " ▼"; }
/* On paper the overview comes first and the cards follow one below the other; a card's
   heading and pictures stay on one sheet, and its listing is shown whole, as far as the card
   shows it. The switch gives each learner a sheet of their own, to hand back: the group marks,
   a hint for the teacher, are left off those sheets. */
@page { size: A4; margin: 12mm; }
@media print {
  body { margin: 0; background: #fff; }
  .print-switch, .filter { display: none; }
  #overview thead { display: table-header-group; }
  #overview tr { break-inside: avoid; }
  .model { break-inside: avoid; }
  .cards { display: block; margin-top: 8mm; }
  .card { content-visibility: visible; break-inside: avoid; margin: 0 0 4mm; }
  .card .head { break-inside: avoid; }
  .card h2 { break-after: avoid; }
  .pictures { flex-wrap: nowrap; }
  .listing, .listing.from-end { display: block; max-height: none; overflow: visible; }
  body:has(#one-per-page:checked) .card { break-before: page; break-inside: auto; border: 0; padding: 0; margin: 0; }
  body:has(#one-per-page:checked) .card .group { display: none; }
}
)";

constexpr std::string_view kHeadEnd = R"(</style>
</head>
<body>
<h1>クラスの絵</h1>
)";

// Sorts the overview by the column whose heading is pressed (again: the other way), keeping
// the run's order among equal rows and the rows without a value last, and filters it by
// status. The table is whole without it: the buttons and the filter only come with the script.
constexpr std::string_view kOverviewScript = R"((() => {
  const table = document.getElementById('overview');
  const body = table.tBodies[0];
  const rows = Array.from(body.rows);
  const place = new Map(rows.map((row, i) => [row, i]));
  const heads = Array.from(table.tHead.rows[0].cells);
  const key = (row, column) => row.cells[column].dataset.key ?? row.cells[column].textContent;
  const number = /^-?[0-9]+$/;
  const order = (column, sign) => (a, b) => {
    const x = key(a, column), y = key(b, column);
    if (x === '' || y === '') return (x === '') - (y === '') || place.get(a) - place.get(b);
    const d = number.test(x) && number.test(y) ? Number(x) - Number(y) : x.localeCompare(y, 'ja', { numeric: true });
    return sign * Math.sign(d) || place.get(a) - place.get(b);
  };
  heads.forEach((head, column) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.append(...head.childNodes);
    head.append(button);
    button.addEventListener('click', () => {
      const sign = head.getAttribute('aria-sort') === 'ascending' ? -1 : 1;
      for (const other of heads) other.removeAttribute('aria-sort');
      head.setAttribute('aria-sort', sign > 0 ? 'ascending' : 'descending');
      body.append(...rows.slice().sort(order(column, sign)));
    });
  });
  const filter = document.getElementById('overview-filter');
  const choice = filter.querySelector('select');
  choice.addEventListener('change', () => {
    for (const row of rows) row.hidden = choice.value !== '' && row.dataset.status !== choice.value;
  });
  filter.hidden = false;
})();
)";

// The policy's source for the script: its digest, taken once.
const std::string& ScriptSource() {
  static const std::string source = "'sha256-" + Base64(Sha256(kOverviewScript)) + "'";
  return source;
}

// A colour as CSS writes it.
std::string CssColor(TColor c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", RedOf(c), GreenOf(c), BlueOf(c));
  return buffer;
}

// The diff picture's colours in the order of its legend, with what each says.
struct TLegendEntry {
  std::string_view name;
  TColor colour;
  std::string_view meaning;
};
constexpr TLegendEntry kLegend[] = {
    {"same", DiffDimmed(MakeColor(0, 0, 0)), "手本と同じ（薄く）"},
    {"missing", kDiffMissing, "手本にあって、この絵にない"},
    {"extra", kDiffExtra, "この絵にあって、手本にない"},
    {"other", kDiffOther, "どちらにもあるが、色が違う"},
};

// The groups a row belongs to, as its card and the overview name them.
std::string GroupWords(const TClassOutcome& o) {
  std::string words;
  if (o.samePicture > 0) words.append("同じ絵 ").append(Number(o.samePicture));
  if (o.samePicture > 0 && o.sameListing > 0) words.append("・");
  if (o.sameListing > 0) words.append("同じリスト ").append(Number(o.sameListing));
  return words;
}

std::string_view MatchWord(bool matches) { return matches ? "一致" : "不一致"; }

// A picture linked to its whole: the card's own reduced one at its own size when there is
// one, else the whole one.
void AppendPicture(std::string& out, std::string_view classes, const std::string& link, const std::string& cardLink,
                   std::string_view alt) {
  const std::string whole = EscapeHtml(link);
  out.append("<a class=\"").append(classes).append("\" href=\"").append(whole).append("\">");
  if (cardLink.empty()) {
    out.append("<img src=\"").append(whole).append("\" width=\"").append(Number(kPictureWidth));
    out.append("\" height=\"").append(Number(kPictureHeight)).append("\"");
  } else {
    out.append("<img class=\"own\" src=\"").append(EscapeHtml(cardLink)).append("\" width=\"");
    out.append(Number(kCardWidth)).append("\" height=\"").append(Number(kCardHeight)).append("\"");
  }
  out.append(" alt=\"").append(alt).append("\" loading=\"lazy\" decoding=\"async\"></a>\n");
}

void AppendModel(std::string& page, const TClassSummary& s) {
  page.append("<section class=\"model\" aria-labelledby=\"model-title\">\n<h2 id=\"model-title\">手本</h2>\n");
  page.append("<p class=\"model-name\">").append(EscapeHtml(s.modelName)).append("：手本と違う画素が <b>");
  page.append(Number(s.tolerance)).append("</b> 以下なら一致</p>\n");
  const std::string link = EscapeHtml(s.modelLink);
  page.append("<div class=\"model-picture\"><a href=\"").append(link).append("\"><img src=\"").append(link);
  page.append("\" width=\"").append(Number(kPictureWidth)).append("\" height=\"").append(Number(kPictureHeight));
  page.append("\" alt=\"手本の絵\"></a></div>\n");
  page.append("<ul class=\"legend\" aria-label=\"違いの絵の色\">\n");
  for (const TLegendEntry& e : kLegend) {
    page.append("<li><span class=\"swatch ").append(e.name).append("\"></span>").append(e.meaning).append("</li>\n");
  }
  page.append("</ul>\n</section>\n");
}

void AppendGroupList(std::string& page, std::string_view word, const std::vector<std::vector<std::string>>& groups) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    page.append("<li>").append(word).append(" ").append(Number(static_cast<int>(g + 1))).append(": ");
    for (std::size_t k = 0; k < groups[g].size(); ++k) {
      if (k > 0) page.append(", ");
      page.append(EscapeHtml(groups[g][k]));
    }
    page.append("</li>\n");
  }
}

void AppendGroups(std::string& page, const TClassSummary& s) {
  if (s.samePictureGroups.empty() && s.sameListingGroups.empty()) return;
  page.append("<section class=\"groups\" aria-labelledby=\"groups-title\">\n<h2 id=\"groups-title\">同じもの</h2>\n");
  page.append(
      "<p class=\"note\">絵、または REM の行を除いたリストが、ほかの人とまったく同じです。写したとは限りません"
      "（いっしょに考えた、同じ本を見た、など）。話を聞くきっかけにしてください。</p>\n<ul>\n");
  AppendGroupList(page, "同じ絵", s.samePictureGroups);
  AppendGroupList(page, "同じリスト", s.sameListingGroups);
  page.append("</ul>\n</section>\n");
}

void AppendOverview(std::string& page, const TClassSummary& s) {
  const bool model = !s.modelLink.empty();
  page.append("<section class=\"overview\" aria-labelledby=\"overview-title\">\n<h2 id=\"overview-title\">一覧</h2>\n");
  std::array<int, kClassStatusCount> present{};
  for (const TClassOutcome& row : s.rows) ++present[static_cast<int>(row.status)];
  page.append("<p id=\"overview-filter\" class=\"filter\" hidden><label>状態で絞り込む <select>\n");
  page.append("<option value=\"\">すべて（").append(Number(static_cast<int>(s.rows.size()))).append("）</option>\n");
  for (int k = 0; k < kClassStatusCount; ++k) {
    if (present[k] == 0) continue;
    const auto status = static_cast<TClassStatus>(k);
    page.append("<option value=\"").append(StatusWord(status)).append("\">").append(PageStatusWord(status));
    page.append("（").append(Number(present[k])).append("）</option>\n");
  }
  page.append("</select></label></p>\n<table id=\"overview\">\n<thead><tr><th scope=\"col\">名前</th>");
  page.append("<th scope=\"col\">状態</th><th scope=\"col\">エラーの行</th>");
  if (model) page.append("<th scope=\"col\">手本と違う画素</th>");
  page.append("<th scope=\"col\">同じもの</th></tr></thead>\n<tbody>\n");
  for (const TClassOutcome& o : s.rows) {
    page.append("<tr data-status=\"").append(StatusWord(o.status)).append("\"><td><a href=\"#c");
    page.append(std::to_string(o.index)).append("\">").append(EscapeHtml(o.program)).append("</a></td>");
    page.append("<td data-key=\"").append(Number(static_cast<int>(o.status))).append("\">");
    page.append(PageStatusWord(o.status)).append("</td><td class=\"n\">");
    if (o.errorLine > 0 && !NotRun(o.status)) page.append(Number(o.errorLine));
    page.append("</td>");
    if (model) {
      if (o.differingPixels >= 0) {
        page.append("<td class=\"n\" data-key=\"").append(std::to_string(o.differingPixels)).append("\">");
        page.append(std::to_string(o.differingPixels)).append(" <span class=\"match ");
        page.append(o.matches ? "yes" : "no").append("\">").append(MatchWord(o.matches)).append("</span></td>");
      } else {
        page.append("<td class=\"n\"></td>");
      }
    }
    page.append("<td>").append(GroupWords(o)).append("</td></tr>\n");
  }
  page.append("</tbody>\n</table>\n<script>").append(kOverviewScript).append("</script>\n</section>\n");
}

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
    case TClassStatus::csMissing: return "missing";
  }
  return "";
}

std::string CsvField(std::string_view text) {
  std::string cell;
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) cell = "'";
  cell.append(text);
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (const char c : cell) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string ReportHeader() { return "\xEF\xBB\xBFprogram,picture,status,lines,error_line,message\r\n"; }

std::string ReportRow(const TClassOutcome& o) {
  const bool ran = !NotRun(o.status);
  std::string row = CsvField(o.program);
  row.append(",").append(ran ? CsvField(o.picture) : "");
  row.append(",").append(StatusWord(o.status));
  row.append(",").append(ran ? Number(o.lines) : "");
  row.append(",").append(ran && o.errorLine > 0 ? Number(o.errorLine) : "");
  row.append(",").append(CsvField(ran || !o.message.empty() ? std::string_view(o.message) : StatusNote(o.status)));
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

std::vector<TLineRange> ShownLines(int count, int errorLine) {
  if (count <= 0) return {};
  if (errorLine <= kLinesInView || errorLine > count) return {{1, std::min(count, kMostShownLines)}};
  // Twenty lines with the failing one eleventh, moved in from an end of the listing.
  const int first = std::max(1, std::min(errorLine - 10, count - (kLinesAround - 1)));
  const int last = std::min(count, first + kLinesAround - 1);
  if (last <= kMostShownLines) return {{1, last}};
  return {{1, kMostShownLines - (last - first + 1)}, {first, last}};
}

std::string PageStart(const TClassSummary& s) {
  std::string page(kHeadStart);
  page.append("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src file: 'self'; ");
  page.append("style-src 'unsafe-inline'");
  if (!s.rows.empty()) page.append("; script-src ").append(ScriptSource());
  page.append("\">\n").append(kHead).append(kGradingStyle);
  // The card is made before the page's start is known, so what it says of the tolerance, and
  // the legend's colours, which are the diff picture's own, come from here.
  page.append(":root { --tolerance-note: \"（").append(Number(s.tolerance)).append(" 画素まで一致）\"; }\n");
  for (const TLegendEntry& e : kLegend) {
    page.append(".swatch.").append(e.name).append(" { background: ").append(CssColor(e.colour)).append("; }\n");
  }
  page.append(kHeadEnd);
  page.append("<p class=\"summary\">プログラム <b>").append(Number(s.programs));
  page.append("</b> 本：実行 <b>").append(Number(s.ran));
  page.append("</b> 本（うちエラー <b>").append(Number(s.errors));
  page.append("</b> 本）、読めない・保存できない <b>").append(Number(s.failures));
  page.append("</b> 本</p>\n<p class=\"counts\">");
  const char* separator = "";
  for (int k = 0; k < kClassStatusCount; ++k) {
    if (s.counts[k] == 0) continue;
    page.append(separator).append(PageStatusWord(static_cast<TClassStatus>(k)));
    page.append(" <b>").append(Number(s.counts[k])).append("</b>");
    separator = "・";
  }
  page.append("</p>\n");
  if (!s.runTime.empty()) {
    std::string stamp = EscapeHtml(s.runTime);
    std::string machine = stamp;
    if (const std::size_t space = machine.find(' '); space != std::string::npos) machine[space] = 'T';
    page.append("<p class=\"run-time\">実行日時 <time datetime=\"").append(machine).append("\">");
    page.append(stamp).append("</time></p>\n");
  }
  if (!s.kept.empty()) {
    page.append(
        "<div "
        "class=\"kept\"><p>前の実行の後で書き換えられたファイルは、上書きせずに別の名前で残しました：</p>\n<ul>\n");
    for (const std::string& kept : s.kept) page.append("<li>").append(EscapeHtml(kept)).append("</li>\n");
    page.append("</ul></div>\n");
  }
  if (!s.modelLink.empty()) AppendModel(page, s);
  AppendGroups(page, s);
  if (!s.rows.empty()) AppendOverview(page, s);
  page.append("<p class=\"print-switch\"><label><input type=\"checkbox\" id=\"one-per-page\"");
  page.append(s.onePerPage ? " checked" : "").append("> 印刷するとき、一人ずつ別の紙にする（返却用）</label></p>\n");
  page.append("<main class=\"cards\">\n");
  return page;
}

std::string Card(const TClassOutcome& o, std::span<const std::string> listing) {
  const std::string path = EscapeHtml(o.program);
  std::string card = "<article class=\"card ";
  card.append(StatusWord(o.status)).append("\" id=\"c").append(std::to_string(o.index)).append("\">\n");
  card.append("<div class=\"head\">\n<h2 class=\"path\">").append(path).append("</h2>\n");
  card.append("<p class=\"status\"><span class=\"word\">").append(PageStatusWord(o.status)).append("</span> ");
  card.append(StatusNote(o.status)).append("</p>\n");
  AppendLearner(card, o);
  card.append(kGroupSlot);
  const bool compared = HasPicture(o.status) && o.differingPixels >= 0;
  if (compared) {
    card.append("<p class=\"compare\"><span class=\"match ").append(o.matches ? "yes" : "no").append("\">");
    card.append(MatchWord(o.matches)).append("</span> 手本と違う画素 <b>").append(std::to_string(o.differingPixels));
    card.append("</b></p>\n");
  }
  if (HasPicture(o.status)) {
    const bool diff = compared && !o.diffLink.empty();
    if (diff) card.append("<div class=\"pictures\">\n");
    AppendPicture(card, "picture", o.link, o.cardLink, path + " の絵");
    if (diff) {
      AppendPicture(card, "picture diff", o.diffLink, o.diffCardLink, path + " と手本の違い");
      card.append("</div>\n");
    }
  } else if (!o.message.empty()) {
    card.append("<p class=\"reason\">").append(EscapeHtml(o.message)).append("</p>\n");
  }
  card.append("</div>\n");
  if (!o.hint.empty()) card.append("<p class=\"hint\">").append(EscapeHtml(o.hint)).append("</p>\n");
  if (!o.errorText.empty()) card.append("<p class=\"error-line\">").append(EscapeHtml(o.errorText)).append("</p>\n");
  if (!NotRun(o.status)) {
    const int count = static_cast<int>(listing.size());
    const std::vector<TLineRange> shown = ShownLines(count, o.errorLine);
    // A listing that ends at its failing line opens scrolled to its end, so that the line is
    // in view without a script to scroll it there.
    const bool fromEnd = o.errorLine > kLinesInView && o.errorLine <= count;
    TListingColumns columns;
    int next = 1;
    for (const TLineRange& range : shown) {
      if (range.first > next) columns.AppendGap(next, range.first - 1, count);
      columns.Append(listing, range, o.errorLine);
      next = range.last + 1;
    }
    if (next <= count) columns.AppendGap(next, count, count);
    card.append(fromEnd ? "<div class=\"listing from-end\">" : "<div class=\"listing\">");
    card.append("<div class=\"rows\"><pre class=\"ln\">").append(columns.numbers).append("</pre><pre>");
    card.append(columns.lines).append("</pre></div></div>\n");
  }
  card.append("</article>\n");
  return card;
}

std::string PageEnd() { return "</main>\n</body>\n</html>\n"; }

std::string GroupMark(const TClassOutcome& o) {
  if (o.samePicture <= 0 && o.sameListing <= 0) return {};
  // The mark leads to the list of groups, whose note says what a group does and does not mean.
  return "<p class=\"group\"><a href=\"#groups-title\">" + GroupWords(o) + "</a></p>\n";
}

}  // namespace vyr::render
