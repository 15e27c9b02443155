#include "listing.h"

namespace vyr {

TextListing::TextListing(std::string_view text) {
  pieces_.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    pieces_.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  pieces_.emplace_back(text.substr(start));
}

int TextListing::Count() const {
  const int n = static_cast<int>(pieces_.size());
  return pieces_.back().empty() ? n - 1 : n;
}

void TextListing::Replace(int i, std::string_view text) {
  pieces_[static_cast<std::size_t>(i)] = text;
  edited_ = true;
}

// The last piece has no line break of its own: deleting it leaves the break before it,
// which then ends the text.
void TextListing::Delete(int i) {
  const auto index = static_cast<std::size_t>(i);
  if (index + 1 < pieces_.size())
    pieces_.erase(pieces_.begin() + i);
  else
    pieces_[index].clear();
  edited_ = true;
}

std::string TextListing::Text() const {
  std::size_t size = 0;
  for (const auto& p : pieces_) size += p.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (i > 0) text.append("\r\n");
    text.append(pieces_[i]);
  }
  return text;
}

}  // namespace vyr
