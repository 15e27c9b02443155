# SPDX-License-Identifier: MIT
# What scdoc writes, made to read well on a terminal of 80 columns:
# - hyphenation off after .TH, which turns it on again when it comes after scdoc's .nh;
# - no line broken after a hyphen, so that an option such as --errors-first stays whole, and
#   no line broken inside a bracketed part of a synopsis ([--jobs N]);
# - an emphasis written right after a bold word (*-o*_PICTURE_), which scdoc leaves as it is,
#   in italics;
# - with -v japanese=1, no blank where a line of the source ended between two Japanese
#   characters or beside a Japanese mark (、。）「 ...): groff turns each line break into a
#   blank, and Japanese puts none between words (groff's Japanese macros then break the
#   lines where Japanese allows). Beside a Latin word the blank stays, as the pages write
#   "言語 VYR の".
# Run as: awk [-v japanese=1] -f tidy.awk < scdoc-output

function ascii_end(s) { return s ~ /[!-~]$/ }
function ascii_start(s) { return s ~ /^[!-~]/ }
function mark_end(s) { return s ~ /(、|。|，|．|）|」|』|：|；|！|？)$/ }
function mark_start(s) { return s ~ /^(、|。|，|．|（|）|「|」|『|』|：|；)/ }

# How two lines of the source join: with nothing between them, or with a blank.
function joined(before, after) {
  if (mark_end(before) || mark_start(after)) return before after
  if (!ascii_end(before) && !ascii_start(after)) return before after
  return before " " after
}

# The spaces inside [ ] of a synopsis line become unbreakable ones.
function hold_brackets(line,    out, depth, i, c) {
  out = ""
  depth = 0
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "[") depth++
    if (c == "]" && depth > 0) depth--
    out = out ((c == " " && depth > 0) ? "\\ " : c)
  }
  return out
}

function flush() {
  if (pending != "") print pending
  pending = ""
}

BEGIN { pending = ""; synopsis = 0 }

/^\.nh$/ { next }

/^\.TH / {
  flush()
  print
  print ".nh"
  print ".cflags 0 -"
  next
}

/^\.SH / {
  flush()
  print
  synopsis = ($0 ~ /^\.SH "?(SYNOPSIS|書式)"?$/)
  next
}

/^[.']/ || /^$/ {
  flush()
  print
  next
}

{
  line = $0
  while (match(line, /\\fR_[A-Za-z][A-Za-z0-9]*_/)) {
    line = substr(line, 1, RSTART + 2) "\\fI" substr(line, RSTART + 4, RLENGTH - 5) "\\fR" substr(line, RSTART + RLENGTH)
  }
  if (synopsis) line = hold_brackets(line)
  if (japanese && pending != "") {
    pending = joined(pending, line)
  } else {
    flush()
    pending = line
  }
}

END { flush() }
