// Texts of arbitrary bytes shown readably in test failures.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace testtext {

// `bytes` in double quotes with \n, \r, \t and \xNN escapes; a long text is cut after its first
// 60 bytes and followed by its length.
inline std::string printable(std::string_view bytes) {
  constexpr std::size_t kShown = 60;
  std::string text = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\t') {
      text += "\\t";
    } else if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  text += '"';
  if (bytes.size() > kShown) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

// Texts handed over one after another, each as above, joined by " + ".
inline std::string printable(const std::vector<std::string>& chunks) {
  std::string text;
  for (const std::string& chunk : chunks) {
    if (!text.empty()) text += " + ";
    text += printable(chunk);
  }
  return text.empty() ? "no bytes" : text;
}

}  // namespace testtext
